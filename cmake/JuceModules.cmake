# One static library holds the JUCE modules the program uses, compiled once and shared by every target.
add_library(kitrestore_juce STATIC)
target_link_libraries(kitrestore_juce
    PRIVATE
        juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
        juce::juce_gui_basics juce::juce_gui_extra juce::juce_audio_basics juce::juce_audio_devices
        juce::juce_audio_processors juce::juce_cryptography
    PUBLIC
        juce::juce_recommended_config_flags)
# Debian's JUCE uses outside image and compression libraries instead of its bundled copies.
if(WIN32)
    include(WindowsImageLibraries)
else()
    target_link_libraries(kitrestore_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS z)
endif()
target_compile_definitions(kitrestore_juce
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0 JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STANDALONE_APPLICATION=1 JUCE_PLUGINHOST_VST3=0 JUCE_PLUGINHOST_LV2=0 JUCE_PLUGINHOST_AU=0
        JUCE_USE_XRANDR=1 JUCE_USE_XINERAMA=1 JUCE_USE_XSHM=1 JUCE_USE_XRENDER=0 JUCE_USE_XCURSOR=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
target_include_directories(kitrestore_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:kitrestore_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(kitrestore_juce INTERFACE
    $<TARGET_PROPERTY:kitrestore_juce,COMPILE_DEFINITIONS>)
set_target_properties(kitrestore_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
