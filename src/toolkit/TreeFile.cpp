#include "TreeFile.h"

#include "OwnerOnly.h"

namespace Quorvel::Brisk
{

bool writeTreeFile(const juce::ValueTree& tree, const juce::File& file)
{
    // A write cut short (the program killed between the two steps) leaves its temporary beside the file: the next
    // write clears it.
    for (const auto& leftover : file.getParentDirectory().findChildFiles(
             juce::File::findFiles, false, file.getFileNameWithoutExtension() + "_temp*" + file.getFileExtension()))
        leftover.deleteFile();

    const juce::TemporaryFile temporary(file);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return false;
        tree.writeToStream(out);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    OwnerOnly::keepToOwner(temporary.getFile());
    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace Quorvel::Brisk
