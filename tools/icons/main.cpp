// kitrestore-icons SOURCE.png FOLDER: renders the application icon for the packages:
//   FOLDER/<size>/kitrestore.png  the desktop's hicolor theme, at 48, 128 and 256 px
//   FOLDER/welcome.bmp            the Windows installer's picture beside its welcome and finish pages (164 x 314)
//   FOLDER/header.bmp             the picture in the header of its other pages (150 x 57)

#include <toolkit/Palette.h>

#include <iostream>

namespace
{
bool fail(const juce::File& file)
{
    std::cerr << "Could not write " << file.getFullPathName() << "." << std::endl;
    return false;
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    return (out.openedOk() && png.writeImageToStream(image, out)) || fail(file);
}

/** NSIS takes its pictures as uncompressed 24-bit BMP files, which JUCE does not write. */
bool writeBmp(const juce::Image& image, const juce::File& file)
{
    const int width = image.getWidth(), height = image.getHeight();
    const int rowBytes = (width * 3 + 3) & ~3;
    const int pixelBytes = rowBytes * height;

    juce::MemoryOutputStream out;
    out.writeByte('B');
    out.writeByte('M');
    out.writeInt(54 + pixelBytes); // file size
    out.writeInt(0);
    out.writeInt(54); // where the pixels start
    out.writeInt(40); // the information header's size
    out.writeInt(width);
    out.writeInt(height); // positive: rows from the bottom up
    out.writeShort(1);
    out.writeShort(24);
    out.writeInt(0); // no compression
    out.writeInt(pixelBytes);
    out.writeInt(2835); // 72 dpi
    out.writeInt(2835);
    out.writeInt(0);
    out.writeInt(0);
    for (int y = height - 1; y >= 0; --y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto colour = image.getPixelAt(x, y);
            out.writeByte(static_cast<char>(colour.getBlue()));
            out.writeByte(static_cast<char>(colour.getGreen()));
            out.writeByte(static_cast<char>(colour.getRed()));
        }
        for (int pad = width * 3; pad < rowBytes; ++pad)
            out.writeByte(0);
    }

    file.deleteFile();
    return file.replaceWithData(out.getData(), out.getDataSize()) || fail(file);
}

/** The program's dark surface with its orange line, and the icon in the upper third. */
juce::Image welcomePicture(const juce::Image& icon)
{
    juce::Image picture(juce::Image::RGB, 164, 314, true);
    juce::Graphics g(picture);
    g.setGradientFill(juce::ColourGradient::vertical(Quorvel::Products::ZEPH::Palette::background.brighter(0.15f), 0.0f,
                                                     Quorvel::Products::ZEPH::Palette::windowFill, 314.0f));
    g.fillAll();
    g.setColour(Quorvel::Products::ZEPH::Palette::accent);
    g.fillRect(0, 0, 164, 4);
    g.drawImage(icon, juce::Rectangle<float>(22.0f, 60.0f, 120.0f, 120.0f), juce::RectanglePlacement::centred);
    return picture;
}

/** The icon at the right of a white header. */
juce::Image headerPicture(const juce::Image& icon)
{
    juce::Image picture(juce::Image::RGB, 150, 57, true);
    juce::Graphics g(picture);
    g.fillAll(juce::Colours::white);
    g.drawImage(icon, juce::Rectangle<float>(96.0f, 4.0f, 49.0f, 49.0f), juce::RectanglePlacement::centred);
    return picture;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: kitrestore-icons SOURCE.png FOLDER" << std::endl;
        return 2;
    }
    // Graphics uses JUCE's shared typeface cache and threads; without this they outlive main and the Debug build
    // reports them as leaks on every build.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto icon = juce::ImageFileFormat::loadFrom(cwd.getChildFile(argv[1]));
    if (!icon.isValid())
    {
        std::cerr << argv[1] << " is not an image." << std::endl;
        return 1;
    }

    const auto folder = cwd.getChildFile(argv[2]);
    bool written = true;
    for (const int size : {48, 128, 256})
        written = writePng(icon.rescaled(size, size, juce::Graphics::highResamplingQuality),
                           folder.getChildFile(juce::String(size)).getChildFile("kitrestore.png")) &&
                  written;
    written = writeBmp(welcomePicture(icon), folder.getChildFile("welcome.bmp")) && written;
    written = writeBmp(headerPicture(icon), folder.getChildFile("header.bmp")) && written;
    return written ? 0 : 1;
}
