target_link_libraries(ravelin-read PRIVATE bot_engine)
