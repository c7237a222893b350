#pragma once

// The kit faults a run of the simulated device can be told to show, in one place for every program that starts
// one (kitrestore-sim, and kitrestore-cli's trial), so that each reaches all of them.

#include "ZephDrumModel.h"

namespace zephsim
{

/** What the device does with kits, as a run asks for it. */
struct KitFaultSettings
{
    /** Kit writes into this slot are acknowledged and not stored; 0 = none. */
    int notStoredSlot = 0;
    bool memoryProtect = false;
    bool selectionIgnored = false;
    bool noticeAfterSelection = false;
    int readsRefused = 0;
    int readsUnanswered = 0;
    int loadMs = 0;
    int loadSpreadMs = 0;
    int selectableUpTo = 0;
    int knobTurnEvery = 0;
    /** The kit played is an edit that is not stored in its slot. */
    bool unsavedEdit = false;
    /** Every slot holds one and the same kit. */
    bool oneKitEverywhere = false;

    /** Sets the fault switches. */
    void applyTo(Faults& faults) const;
    /** Sets what the model holds (its slots and edit buffer); call before anything reads it. */
    void applyTo(ZephDrumModel& model) const;
};

} // namespace zephsim
