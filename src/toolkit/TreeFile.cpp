#include "TreeFile.h"

namespace Quorvel::Brisk
{

bool writeTreeFile(const juce::ValueTree& tree, const juce::File& file)
{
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
    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace Quorvel::Brisk
