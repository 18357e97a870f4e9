// Writes, for every setting of the settings table, the reflections with
// indices -6 to 6 that its operators make systematically absent, for the
// check against an independent library (absences_reference.py).
#include <cstdio>
#include <string>

#include "cryst/reflection_conditions.hpp"
#include "cryst/space_group_settings.hpp"

int main() {
  for (std::string_view symbol : spaceGroupSettings()) {
    SpaceGroupInfo info;
    if (interpretSpaceGroup(symbol, info) != 0) return 1;
    const ReflectionConditions conditions = reflectionConditions(info);
    std::string bits;
    for (long long h = -6; h <= 6; ++h)
      for (long long k = -6; k <= 6; ++k)
        for (long long l = -6; l <= 6; ++l) bits += systematicallyAbsent(conditions, {h, k, l}) ? '1' : '0';
    std::printf("%.*s|%s\n", static_cast<int>(symbol.size()), symbol.data(), bits.c_str());
  }
  return 0;
}
