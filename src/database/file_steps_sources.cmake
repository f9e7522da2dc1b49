target_sources(tarsin_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/database_file_steps.cpp)
