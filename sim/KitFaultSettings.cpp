#include "KitFaultSettings.h"

namespace zephsim
{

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
    if (oneKitEverywhere)
        for (int slot = 1; slot <= numSlots; ++slot)
            model.setKitSlot(slot, ZephDrumModel::defaultKit(64));
    if (unsavedEdit)
        model.setEditKit(ZephDrumModel::defaultKit(1));
}

} // namespace zephsim
