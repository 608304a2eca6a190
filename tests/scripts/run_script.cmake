# Runs one acceptance script on a new demo database in WORKDIR (which also becomes the
# application folder, so ShopSetting.txt and reports/ lie beside the database).
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
execute_process(COMMAND ${HOST} --init-demo ${WORKDIR}/demo.db RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not create the demo database (${rc})")
endif()
execute_process(COMMAND ${HOST} --database ${WORKDIR}/demo.db --app-folder ${WORKDIR} --script ${SCRIPT}
                WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "script failed (${rc})")
endif()
