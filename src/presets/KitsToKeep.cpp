// What reading the owner's kits found, and the questions and sentences that say it before anything is written.

#include "FactoryCatalogue.h"
#include "KitBackup.h"

namespace Quorvel::Products::ZEPH
{

juce::String KitsToKeep::keeping(int slots, const juce::String& subject, const juce::File& folder) const
{
    // Counts the slots being replaced, not the kits that were read, so the wording agrees with the
    // question around it.
    const bool one = slots == 1;
    switch (reading)
    {
    case Reading::read:
    {
        // Slots that could not be read and an unstored edit are added here, so that the promise to
        // keep the kits is not taken to cover them.
        const auto rest = notKept();
        return subject + (one ? " is" : " are") + " kept first, in " + folder.getFullPathName() +
               ", from where kitrestore-cli --restore-kits puts " + (one ? "it" : "them") + " back." +
               (rest.isEmpty() ? "" : " " + rest);
    }
    case Reading::notShown:
        // The first literal is made a juce::String because two plain character pointers cannot be
        // joined with +. The subject is not used in this case or the next two, so a caller may
        // pass it empty.
        return juce::String("The ZEPH Drum did not show its kits when asked, so ") + (one ? "it" : "they") +
               " cannot be kept.";
    case Reading::unanswered:
        return juce::String("The ZEPH Drum did not answer when its kits were read, so ") + (one ? "it" : "they") +
               " cannot be kept.";
    case Reading::notWritable:
        return "The settings folder " + folder.getFullPathName() + " cannot be written, so " + (one ? "it" : "they") +
               " cannot be kept.";
    case Reading::skipped:
    case Reading::stopped:
        break;
    }
    return {};
}

juce::String KitsToKeep::notKept() const
{
    // Does not look at reading, so it is meant for kits that were read. With slots 3 and 7 unread
    // and an edit being played it gives two sentences joined by a space; with neither it gives an
    // empty text, which keeping tests for.
    juce::StringArray sentences;
    if (!unreadSlots.isEmpty())
        sentences.add((unreadSlots.size() == 1 ? "Kit slot " : "Kit slots ") + FactoryCatalogue::describe(unreadSlots) +
                      " could not be read, so " + (unreadSlots.size() == 1 ? "its kit is" : "their kits are") +
                      " not kept.");
    if (playedEdit.has_value())
        sentences.add("The ZEPH Drum plays an edit of kit " + juce::String(playedKit) +
                      " that is not stored in its slot; it is not kept, and is lost unless you store it first.");
    return sentences.joinIntoString(" ");
}

void KitsToKeep::checkFolder(const juce::File& folder)
{
    // Creating the folder comes first, so one that does not exist yet is not taken for unwritable;
    // it stays behind even if the owner then declines. Other outcomes are left alone, since they
    // already say why nothing can be kept. Call this before building a question, because the
    // questions only look at reading.
    if (reading == Reading::read && !(folder.createDirectory() && folder.hasWriteAccess()))
        reading = Reading::notWritable;
}

juce::String KitsToKeep::uploadQuestion(const juce::Array<int>& slots, const juce::File& folder) const
{
    // An empty list means all 100 presets. Both arms yield a temporary, which the reference keeps
    // alive until the function returns.
    const auto& chosen = slots.isEmpty() ? FactoryCatalogue::allPresets() : slots;
    const bool one = chosen.size() == 1;
    // keeping gives an empty text for these two, so the plain warning that everything is lost is
    // used instead.
    if (reading == Reading::skipped || reading == Reading::stopped)
        return FactoryCatalogue::replaceWarning(chosen);
    const auto replaces = juce::String("This replaces ") + (one ? "kit and pattern " : "kits and patterns ") +
                          FactoryCatalogue::describe(chosen) + " on the ZEPH Drum. ";
    // Only here are the kits spared, so the loss is narrowed to the patterns; the ending below
    // counts the whole slot as lost.
    if (reading == Reading::read)
        return replaces + keeping(chosen.size(), one ? "Its kit" : "Their kits", folder) + " " +
               (one ? "Its pattern" : "Their patterns") + " cannot be read from the drum machine, and " +
               (one ? "is" : "are") + " lost.";
    return replaces + "What " + (one ? "that slot holds" : "those slots hold") + " now is lost. " +
           keeping(chosen.size(), {}, folder);
}

juce::String KitsToKeep::restoreQuestion(const KitBackup& kept, const juce::File& file, const juce::File& folder) const
{
    // Taken from the kept kits themselves, so the question names exactly the slots they belong to;
    // unlike in uploadQuestion, an empty list does not stand for all of them.
    const auto slots = kept.slots();
    const bool one = slots.size() == 1;
    // A folder: the owner's latest kit of each slot, from the files it holds.
    const auto source = file.isDirectory()
                            ? juce::String(one ? "the latest kit" : "the latest kits") + " kept in " +
                                  file.getFullPathName() + " (the newest read on " +
                                  kept.taken.toString(true, true, false, true) + ")"
                            : juce::String(one ? "the kit" : "the kits") + " kept in " + file.getFullPathName() +
                                  " (read on " + kept.taken.toString(true, true, false, true) + ")";
    auto question = "This writes " + source + " back into " + (one ? "kit slot " : "kit slots ") +
                    FactoryCatalogue::describe(slots) + " of the ZEPH Drum; the patterns stay as they are. ";
    // Patterns are not written by a restore, so only the kits now in the slots are at stake. When
    // nothing was read by choice or the reading was stopped, keeping would say nothing, so the
    // loss is stated below.
    if (reading != Reading::skipped && reading != Reading::stopped)
        return question +
               keeping(slots.size(), one ? "The kit that slot holds now" : "The kits those slots hold now", folder);
    return question + "The " + (one ? "kit that slot holds" : "kits those slots hold") + " now " +
           (one ? "is" : "are") + " lost.";
}

} // namespace Quorvel::Products::ZEPH
