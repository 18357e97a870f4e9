# Sourced by the fuzz build scripts. gemmi's CIF document holds vectors of a
# type it completes later, which clang's C++20 library refuses: the units that
# include it (and the MTZ reader's) are compiled as C++17, every other unit as
# C++20.
cif_units=(lib/expwrite/cif_structure.cpp lib/expwrite/refln_cif_reader.cpp lib/expwrite/mtz_reader.cpp)

# compile_cif_units TOP OUT: compiles them into OUT and prints the objects.
compile_cif_units() {
  local unit object
  for unit in "${cif_units[@]}"; do
    object="$2/$(basename "$unit" .cpp).o"
    # Under a name of its own first: scripts run side by side make the same object.
    clang++ -std=c++17 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined \
      -I"$1/lib" -c "$1/$unit" -o "$object.$$"
    mv "$object.$$" "$object"
    echo "$object"
  done
}

# expwrite_units TOP: the other units of lib/expwrite.
expwrite_units() {
  local source
  for source in "$1"/lib/expwrite/*.cpp; do
    case $source in */cif_structure.cpp | */refln_cif_reader.cpp | */mtz_reader.cpp) ;; *) echo "$source" ;; esac
  done
}
