# Warnings are errors in our own code; JUCE's module sources are compiled without them.
add_library(kitrestore_warnings INTERFACE)
target_compile_options(kitrestore_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wno-missing-field-initializers -Werror)
