# The compiled-in catalogue: factory kits and patterns, fonts and images, looked up by name.
file(GLOB KITRESTORE_FACTORY_PRESETS CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/presets/factory/*.zephdrp" "${CMAKE_SOURCE_DIR}/presets/factory/*.zephdrpt")
file(GLOB KITRESTORE_FONTS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/presets/fonts/*.ttf")
file(GLOB KITRESTORE_IMAGES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/presets/images/*.png")

juce_add_binary_data(kitrestore_catalogue
    NAMESPACE ZEPHResources
    HEADER_NAME ZEPHResources.h
    SOURCES ${KITRESTORE_FACTORY_PRESETS} ${KITRESTORE_FONTS} ${KITRESTORE_IMAGES})
set_target_properties(kitrestore_catalogue PROPERTIES POSITION_INDEPENDENT_CODE ON)
