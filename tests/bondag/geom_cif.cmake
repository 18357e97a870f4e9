# The geometry CIF's checks with gemmi (Debian's python3-gemmi): every space-group
# setting of the reference table, and BONDAG's end-to-end runs. They skip (77)
# when gemmi is missing.
add_executable(geom_cif_settings ${CMAKE_CURRENT_SOURCE_DIR}/geom_cif_settings.cpp)
target_link_libraries(geom_cif_settings PRIVATE bondag_lib)

add_test(NAME geom_cif_settings
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/geom_cif_settings.sh $<TARGET_FILE:geom_cif_settings>
                 ${TELK_TEST_DATA}/sgroup/reference_groups.txt)
set_tests_properties(geom_cif_settings PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

if(TARGET bondag)
  add_test(NAME geom_cif_runs COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/geom_cif_runs.py $<TARGET_FILE:bondag>)
  set_tests_properties(geom_cif_runs PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
