# The Debian packages behind these are listed in scripts/packages.txt.

find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS filesystem serialization)
find_package(Eigen3 3.4 REQUIRED NO_MODULE)
find_package(nanoflann REQUIRED)
if(BUILD_TESTING)
    find_package(GTest REQUIRED)
    find_package(benchmark REQUIRED)
endif()

target_compile_definitions(Boost::headers INTERFACE BOOST_BIND_GLOBAL_PLACEHOLDERS)

# Declares the imported target `name` for a library that comes without a CMake package.
function(halvane_import name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "LIBRARY;HEADER;HEADER_DIR" "NEEDS")
    find_library(${ARG_LIBRARY}_LIBRARY ${ARG_LIBRARY} REQUIRED)
    find_path(${ARG_LIBRARY}_INCLUDE_DIR ${ARG_HEADER} PATH_SUFFIXES ${ARG_HEADER_DIR} REQUIRED)
    add_library(${name} UNKNOWN IMPORTED)
    set_target_properties(${name} PROPERTIES
        IMPORTED_LOCATION "${${ARG_LIBRARY}_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${${ARG_LIBRARY}_INCLUDE_DIR}"
        INTERFACE_LINK_LIBRARIES "${ARG_NEEDS}")
endfunction()

halvane_import(OpenNI::OpenNI LIBRARY OpenNI HEADER XnOpenNI.h HEADER_DIR ni)
halvane_import(TinyXML::TinyXML LIBRARY tinyxml HEADER tinyxml.h)
halvane_import(NLopt::NLopt LIBRARY nlopt HEADER nlopt.h)
halvane_import(LBFGS::LBFGS LIBRARY lbfgs HEADER lbfgs.h)

# Debian ships OpenCV's CMake package only with the whole of OpenCV; five modules are enough.
halvane_import(OpenCV::core LIBRARY opencv_core HEADER opencv2/core.hpp HEADER_DIR opencv4)
foreach(module imgproc imgcodecs video highgui)
    halvane_import(OpenCV::${module}
        LIBRARY opencv_${module} HEADER opencv2/${module}.hpp HEADER_DIR opencv4 NEEDS OpenCV::core)
endforeach()
