// kitrestore-icons SOURCE.png FOLDER: renders the application icon at the sizes the desktop's hicolor icon theme
// wants, as FOLDER/<size>/kitrestore.png.

#include <juce_graphics/juce_graphics.h>

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: kitrestore-icons SOURCE.png FOLDER" << std::endl;
        return 2;
    }
    const auto source = juce::ImageFileFormat::loadFrom(juce::File(argv[1]));
    if (!source.isValid())
    {
        std::cerr << argv[1] << " is not an image." << std::endl;
        return 1;
    }

    for (const int size : {48, 128, 256})
    {
        const auto file = juce::File(argv[2]).getChildFile(juce::String(size)).getChildFile("kitrestore.png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat png;
        if (!out.openedOk() ||
            !png.writeImageToStream(source.rescaled(size, size, juce::Graphics::highResamplingQuality), out))
        {
            std::cerr << "Could not write " << file.getFullPathName() << "." << std::endl;
            return 1;
        }
    }
    return 0;
}
