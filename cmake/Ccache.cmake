# Rebuilds of the JUCE modules are slow; ccache makes a clean rebuild nearly free when it is installed.
find_program(KITRESTORE_CCACHE ccache)
if(KITRESTORE_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${KITRESTORE_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${KITRESTORE_CCACHE}")
endif()
