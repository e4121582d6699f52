target_link_libraries(ravelin-adb PRIVATE adb_bridge)
