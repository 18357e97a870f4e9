#!/usr/bin/env python3
"""Checks molplot's projected probability ellipses against an independent
computation with numpy: the cell orthogonalised the usual way (a along x, b in
the x-y plane), U on the reciprocal axes turned Cartesian, the probability
radius from a sampled normal distribution, and the outline of the projected
ellipsoid from points on its surface. Usage: ellipse_check.py PROBE"""
import math
import subprocess
import sys

import numpy as np

# (cell, isotropic, U11 U22 U33 U12 U13 U23, view down, across)
ATOMS = [
    ((10.0, 11.0, 12.0, 90.0, 90.0, 90.0), 1, (0.04, 0.04, 0.04, 0, 0, 0), (0, 0, 1), (1, 0, 0)),
    ((7.3, 9.1, 12.4, 90.0, 104.5, 90.0), 1, (0.025, 0.025, 0.025, 0, 0, 0), (1, 1, 0), (0, 0, 1)),
    ((10.0, 11.0, 12.0, 90.0, 90.0, 90.0), 0, (0.06, 0.02, 0.03, 0.005, -0.004, 0.002), (0, 0, 1), (1, 0, 0)),
    ((7.3, 9.1, 12.4, 90.0, 104.5, 90.0), 0, (0.031, 0.052, 0.024, -0.006, 0.009, 0.011), (1, 2, 3), (1, 0, 0)),
    ((5.4, 6.8, 8.9, 78.2, 85.6, 69.9), 0, (0.018, 0.045, 0.072, 0.012, -0.010, 0.021), (0, 1, 0), (0, 0, 1)),
    ((4.91, 4.91, 5.40, 90.0, 90.0, 120.0), 0, (0.0093, 0.0064, 0.0085, 0.0032, -0.0010, -0.0021), (1, 0, 0), (0, 1, 0)),
]
PERCENTS = (30.0, 50.0, 90.0)


def orthogonalisation(a, b, c, alpha, beta, gamma):
    """Columns: a, b, c in Cartesian angstrom (a along x, b in the x-y plane)."""
    al, be, ga = (math.radians(v) for v in (alpha, beta, gamma))
    cx = c * math.cos(be)
    cy = c * (math.cos(al) - math.cos(be) * math.cos(ga)) / math.sin(ga)
    cz = math.sqrt(c * c - cx * cx - cy * cy)
    return np.array([[a, b * math.cos(ga), cx], [0.0, b * math.sin(ga), cy], [0.0, 0.0, cz]])


def sampled_radius(percent, rng):
    norms = np.linalg.norm(rng.standard_normal((4_000_000, 3)), axis=1)
    return float(np.quantile(norms, percent / 100.0))


def main():
    probe = sys.argv[1]
    rng = np.random.default_rng(20260101)
    radii = {p: sampled_radius(p, rng) for p in PERCENTS}
    cases, lines = [], []
    for cell, iso, u, down, across in ATOMS:
        for percent in PERCENTS:
            cases.append((cell, iso, u, down, across, percent))
            lines.append(" ".join(str(v) for v in (*cell, iso, *u, percent, *down, *across)))
    result = subprocess.run([probe], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    outputs = [list(map(float, row.split())) for row in result.stdout.split("\n") if row.strip()]
    assert len(outputs) == len(cases), (len(outputs), len(cases))
    failures = 0
    for (cell, iso, u, down, across, percent), (scale, major, minor, angle) in zip(cases, outputs):
        m = orthogonalisation(*cell)
        if iso:
            u_cart = u[0] * np.eye(3)
        else:
            reciprocal = np.linalg.inv(m).T  # columns a*, b*, c*
            n = np.diag(np.linalg.norm(reciprocal, axis=0))
            uij = np.array([[u[0], u[3], u[4]], [u[3], u[1], u[5]], [u[4], u[5], u[2]]])
            u_cart = m @ n @ uij @ n @ m.T
        z = m @ np.array(down, float)
        z /= np.linalg.norm(z)
        x = m @ np.array(across, float)
        x -= x.dot(z) * z
        x /= np.linalg.norm(x)
        y = np.cross(z, x)
        # Points on the ellipsoid's surface, projected: the outline's reach
        # along each screen direction is the largest projection.
        chol = np.linalg.cholesky(u_cart)
        sphere = rng.standard_normal((200_000, 3))
        sphere /= np.linalg.norm(sphere, axis=1)[:, None]
        surface = radii[percent] * sphere @ chol.T
        screen = np.stack([surface @ x, surface @ y], axis=1)
        for phi in np.linspace(0.0, math.pi, 12, endpoint=False):
            direction = np.array([math.cos(phi), math.sin(phi)])
            sampled = screen.dot(direction).max()
            ellipse = math.sqrt((major * math.cos(phi - angle)) ** 2 + (minor * math.sin(phi - angle)) ** 2)
            exact = scale * math.sqrt(np.array([x, y]).T.dot(direction) @ u_cart @ np.array([x, y]).T.dot(direction))
            if abs(sampled - ellipse) > 4e-3 * ellipse or abs(exact - ellipse) > 1e-6 * ellipse:
                failures += 1
                print(f"FAIL {cell} {u} {percent}%: phi {phi:.3f} ellipse {ellipse:.6f} "
                      f"sampled {sampled:.6f} exact {exact:.6f}")
        # Semi-axes from the projected tensor's eigenvalues.
        block = np.array([[x @ u_cart @ x, x @ u_cart @ y], [y @ u_cart @ x, y @ u_cart @ y]])
        small, large = np.linalg.eigvalsh(block)
        expected_major, expected_minor = radii[percent] * math.sqrt(large), radii[percent] * math.sqrt(small)
        if abs(scale - radii[percent]) > 3e-3 or abs(major - expected_major) > 4e-3 * expected_major or \
                abs(minor - expected_minor) > 4e-3 * expected_minor:
            failures += 1
            print(f"FAIL {cell} {u} {percent}%: scale {scale:.5f}/{radii[percent]:.5f} major {major:.5f}/"
                  f"{expected_major:.5f} minor {minor:.5f}/{expected_minor:.5f}")
        if iso and abs(major - minor) > 1e-9:
            failures += 1
            print(f"FAIL isotropic atom drawn as an ellipse {major} {minor}")
    print(f"{len(cases) - failures} passed, {failures} failed" if failures <= len(cases) else f"0 passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
