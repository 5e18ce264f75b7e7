# Runs grafico_bloque and compares its output with examples/bloque/bloque.gra.
execute_process(COMMAND ${PROGRAMA} ${EJEMPLOS} ${SALIDA} RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "grafico_bloque failed (${r})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SALIDA} ${EJEMPLOS}/bloque.gra RESULT_VARIABLE d)
if(NOT d EQUAL 0)
  message(FATAL_ERROR "examples/bloque/bloque.gra is not what grafico_bloque writes now: run it and commit the result")
endif()
