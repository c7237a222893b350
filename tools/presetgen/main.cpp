// Writes the factory presets: kits as 74-byte records ("n.zephdrp"), patterns as tree streams ("n.zephdrpt"),
// and a README listing them. The output is the same on every run.
//
//   kitrestore-presetgen OUTPUT_FOLDER

#include "FactoryKits.h"
#include "FactoryPatterns.h"

#include <devicedata/PatternPreset.h>

#include <iostream>

// Returns 2 for a wrong command line and 1 when a folder, preset or README cannot be produced, so
// a calling script can tell them apart.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: kitrestore-presetgen OUTPUT_FOLDER\n";
        return 2;
    }

    // Resolving against the working directory accepts relative paths, and an absolute argument is
    // still taken as it is.
    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    const auto factory = output.getChildFile("factory");
    if (!factory.createDirectory())
    {
        std::cerr << "cannot create " << factory.getFullPathName() << "\n";
        return 1;
    }

    // The table is collected in memory and written last, so a run that fails midway leaves an
    // earlier README untouched, while presets already written stay.
    juce::String list;
    list << "# Factory presets\n\n"
         << "Written by `tools/presetgen` (run `tools/generate-presets` to rewrite them). Kit n and pattern n go "
            "into slot n of the ZEPH Drum.\n\n"
         << "| n | kit | pattern | length | swing |\n|---|---|---|---|---|\n";

    // Also catches what factoryPattern throws when no choice of parts reaches the required size.
    try
    {
        for (int n = 1; n <= 100; ++n)
        {
            const auto kit = presetgen::factoryKit(n);
            if (!factory.getChildFile(juce::String(n) + ".zephdrp").replaceWithData(kit.data(), kit.size()))
                throw std::runtime_error("cannot write kit " + std::to_string(n));

            const auto pattern = presetgen::factoryPattern(n);
            // All 13 blocks are passed in index order, empty ones included, because a block's
            // position is what tells its instrument.
            juce::Array<juce::MemoryBlock> blocks;
            for (const auto& block : pattern.blocks)
                blocks.add(juce::MemoryBlock(block.data(), block.size()));
            const auto stream = Quorvel::ZEPH::PatternPreset::toStream(blocks);
            // factoryPattern only computes the size from its own formula; this compares it with
            // the stream really encoded, before that pattern is written.
            if (static_cast<int>(stream.getSize()) != presetgen::patternStreamSize(n))
                throw std::runtime_error("pattern " + std::to_string(n) + " has " + std::to_string(stream.getSize()) +
                                         " bytes instead of " + std::to_string(presetgen::patternStreamSize(n)));
            if (!factory.getChildFile(juce::String(n) + ".zephdrpt")
                     .replaceWithData(stream.getData(), stream.getSize()))
                throw std::runtime_error("cannot write pattern " + std::to_string(n));

            list << "| " << n << " | " << presetgen::kitStyle(n) << " | " << pattern.info.style << " | "
                 << pattern.info.length << " | " << pattern.info.swing << " |\n";
        }
    }
    catch (const std::exception& failure)
    {
        std::cerr << failure.what() << "\n";
        return 1;
    }

    // No byte-order mark and fixed line feeds keep the README's bytes the same on every platform.
    return output.getChildFile("README.md").replaceWithText(list, false, false, "\n") ? 0 : 1;
}
