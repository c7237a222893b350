/*
 * Carries a run's kit settings over to the simulator, the switches into Faults and the kit
 * contents into the model.
 */
#include "KitFaultSettings.h"

namespace zephsim
{

// Overwrites each of these fields, also with 0 or false, and leaves the rest of faults alone.
void KitFaultSettings::applyTo(Faults& faults) const
{
    faults.kitAcknowledgedNotStored = notStoredSlot;
    faults.memoryProtect = memoryProtect;
    faults.selectionIgnored = selectionIgnored;
    faults.noticeAfterSelection = noticeAfterSelection;
    faults.kitReadsRefused = readsRefused;
    faults.kitReadsUnanswered = readsUnanswered;
    faults.kitLoadMs = loadMs;
    faults.kitLoadSpreadMs = loadSpreadMs;
    faults.selectableUpTo = selectableUpTo;
    faults.knobTurnEverySelections = knobTurnEvery;
}

void KitFaultSettings::applyTo(ZephDrumModel& model) const
{
    // A level no slot's own kit has: the edit is like no stored kit.
    constexpr int editLevel = 127, oneKitLevel = 64;
    if (oneKitEverywhere)
    {
        for (int slot = 1; slot <= numSlots; ++slot)
            model.setKitSlot(slot, ZephDrumModel::defaultKit(oneKitLevel));
        model.setEditKit(ZephDrumModel::defaultKit(oneKitLevel));
    }
    // Comes second so that with both settings the slots hold level 64 while the edit plays at 127.
    if (unsavedEdit)
        model.setEditKit(ZephDrumModel::defaultKit(editLevel));
}

} // namespace zephsim
