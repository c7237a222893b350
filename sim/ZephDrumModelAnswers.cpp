// The simulated ZEPH Drum's answers: one handler for each command it knows, as the protocol tables give them.

#include "ZephDrumCodes.h"
#include "ZephDrumModel.h"

namespace zephsim
{
using namespace codes;

// Looks the command byte up in a fixed table and hands the whole payload on, so in each handler
// p[0] is still the command and the arguments start at p[1]. The payload must hold at least one
// byte. No handler here takes the lock, yet settleLoading needs it held, so the caller must hold
// it. A command without a row gets the malformed status.
std::vector<Bytes> ZephDrumModel::answer(const Bytes& p)
{
    using Handler = std::vector<Bytes> (ZephDrumModel::*)(const Bytes&);
    static constexpr std::pair<int, Handler> handlers[] = {
        {probeCommand, &ZephDrumModel::answerProbe},    {modalityCommand, &ZephDrumModel::answerModality},
        {readGlobal, &ZephDrumModel::answerReadGlobal}, {writeGlobal, &ZephDrumModel::answerWriteGlobal},
        {writeData, &ZephDrumModel::answerWrite},       {readNames, &ZephDrumModel::answerReadNames},
        {selectKit, &ZephDrumModel::answerSelectKit},   {setState, &ZephDrumModel::answerSetState},
        {readState, &ZephDrumModel::answerReadState},
    };
    for (const auto& [command, handler] : handlers)
        if (command == p[0])
            return (this->*handler)(p);
    return {reply(refusedMalformed, p[0])};
}

// The four identity bytes are running flag, pattern, 0 and kit: running with pattern 5 and kit 12
// gives 01 05 00 0C, sent after the marker 02. The kit is the one last selected, even while its
// record is still loading and the edit buffer holds the old one.
std::vector<Bytes> ZephDrumModel::answerProbe(const Bytes& p)
{
    const int command = p[0];
    const Bytes identity{static_cast<std::uint8_t>(running ? 1 : 0), static_cast<std::uint8_t>(pattern), 0,
                         static_cast<std::uint8_t>(kit)};
    if (faults.probe != ProbeAnswer::normal)
        noteFault("identity answered wrongly, command", command);
    switch (faults.probe)
    {
    case ProbeAnswer::badStatus:
        return {reply(0x01, probeCommand, {0x02, identity[0], identity[1], identity[2], identity[3]})};
    case ProbeAnswer::badMarker:
        return {reply(0x00, probeCommand, {0x03, identity[0], identity[1], identity[2], identity[3]})};
    case ProbeAnswer::noIdentity:
        return {reply(0x00, probeCommand, {0x02})};
    case ProbeAnswer::fiveByteIdentity:
        return {reply(0x00, probeCommand, {0x02, identity[0], identity[1], identity[2], identity[3], 0x00})};
    case ProbeAnswer::normal:
        break;
    }
    return {reply(0x00, probeCommand, {0x02, identity[0], identity[1], identity[2], identity[3]})};
}

std::vector<Bytes> ZephDrumModel::answerModality(const Bytes& p)
{
    const int command = p[0];
    const auto size = p.size();
    if (size != 3 || p[1] != 0x01)
        return {reply(refusedMalformed, command)};
    // Any value is accepted and kept; storeKit and storeBlock later compare it with the upload
    // modality.
    mode = p[2];
    return {reply(0x00, command)};
}

std::vector<Bytes> ZephDrumModel::answerReadGlobal(const Bytes& p)
{
    const int command = p[0];
    const auto size = p.size();
    if (size != 3)
        return {reply(refusedMalformed, command)};
    const int setting = (p[1] << 8) | p[2];
    const auto found = globals.find(setting);
    if (found == globals.end())
        return {reply(refusedMalformed, command)};
    // Tested after the lookup, so a setting the device doesn't hold is refused with or without
    // this fault.
    if (setting == 0x01 && faults.knobBehaviourNotReported)
    {
        noteFault("knob behaviour sent without its value, command", command);
        return {reply(0x00, command, {p[1], p[2]})};
    }
    return {reply(0x00, command, {p[1], p[2], static_cast<std::uint8_t>(found->second & 0x7F)})};
}

std::vector<Bytes> ZephDrumModel::answerWriteGlobal(const Bytes& p)
{
    const int command = p[0];
    const auto size = p.size();
    // The size test keeps a bare command byte from being read past its end; it then counts as
    // narrow and fails the length check below.
    const bool wide = size >= 2 && (p[1] & 0x20) != 0;
    if (size != (wide ? 5u : 4u))
        return {reply(refusedMalformed, command)};
    // The flag is stripped before the lookup, so 20 05 and 00 05 both name setting 0x05.
    const int setting = ((p[1] & ~0x20) << 8) | p[2];
    // Only settings already in the map can be written, so a write never adds one.
    if (globals.find(setting) == globals.end())
        return {reply(refusedMalformed, command)};
    // A wide value comes as two seven-bit halves, high first: 01 2C gives 128 + 44 = 172.
    globals[setting] = wide ? (p[3] << 7) | p[4] : p[3];
    return {reply(0x00, command)};
}

std::vector<Bytes> ZephDrumModel::answerWrite(const Bytes& p)
{
    // These checks serve all three store handlers: they read p[3] and index their arrays with slot
    // - 1 without testing again.
    if (p.size() < 4 || !validSlot(p[2]))
        return {reply(refusedMalformed, p[0])};
    switch (p[1])
    {
    case 0x00:
        return storeKit(p);
    case 0x01:
    case 0x02:
        return storeName(p);
    case 0x03:
        return storeBlock(p);
    default:
        break;
    }
    return {reply(refusedMalformed, p[0])};
}

std::vector<Bytes> ZephDrumModel::storeKit(const Bytes& p)
{
    const int command = p[0];
    const int slot = p[2];
    if (mode != uploadModality)
        return {reply(refusedWrongMode, command)};
    // Four leading bytes and a 74-byte record make 78; any other length is refused before a fault
    // or the slot is looked at.
    if (p[3] != 0x00 || p.size() != 4 + kitRecordSize)
        return {reply(refusedMalformed, command)};
    if (slot == faults.refusedKitSlot)
    {
        noteFault("kit write refused by fault, command", command);
        return {reply(refusedByFault, command)};
    }
    // The host sees the same answer as for a real store; only reading the kit back shows that the
    // slot kept its old record.
    if (slot == faults.kitAcknowledgedNotStored || faults.memoryProtect)
    {
        noteFault("kit write acknowledged and not stored, command", command);
        return {reply(0x00, command)};
    }
    kits[static_cast<size_t>(slot - 1)] = slice(p, 4);
    return {reply(0x00, command)};
}

// Unlike kit and block writes, a name is taken in any modality.
std::vector<Bytes> ZephDrumModel::storeName(const Bytes& p)
{
    const int command = p[0];
    if (p[3] != 0x00)
        return {reply(refusedMalformed, command)};
    (p[1] == 0x01 ? kitNames : patternNames)[static_cast<size_t>(p[2] - 1)] = text(p, 4);
    return {reply(0x00, command)};
}

// Gathers blocks in storeBlocks and copies them to the slot only when block 0 arrives, so an
// unfinished store leaves the slot's old pattern whole. The byte p[3] carries both flags and
// block: 6C opens a store with block 12, 45 continues one with block 5.
std::vector<Bytes> ZephDrumModel::storeBlock(const Bytes& p)
{
    const int command = p[0];
    const int slot = p[2];
    const int flags = p[3] & 0x70;
    const int block = p[3] & 0x0F;
    if (mode != uploadModality)
        return {reply(refusedWrongMode, command)};
    if (block >= numPatternBlocks || (flags != 0x60 && flags != 0x40))
        return {reply(refusedMalformed, command)};
    // Comes before any store state changes, so a refused block neither opens, ends nor alters a
    // store.
    if (shouldRefuseBlock(slot, block))
    {
        noteFault("pattern block refused by fault, command", command);
        return {reply(refusedByFault, command)};
    }
    // Opening discards whatever an unfinished store had gathered, for this slot or another. Blocks
    // not sent afterwards stay empty in the finished pattern.
    if (flags == 0x60)
    {
        storeSlot = slot;
        storeBlocks = Pattern{};
    }
    else if (!storeSlot || *storeSlot != slot)
    {
        return {reply(refusedNoStore, command)};
    }

    auto data = slice(p, 4);
    // A silent track is kept as an empty block, the same form as one never sent. Block 0 isn't a
    // track and is kept as it came.
    storeBlocks[static_cast<size_t>(block)] = (block > 0 && isAllZeroTrack(data)) ? Bytes{} : data;
    if (block == 0)
    {
        patterns[static_cast<size_t>(slot - 1)] = storeBlocks;
        storeSlot.reset();
    }
    return {reply(0x00, command)};
}

std::vector<Bytes> ZephDrumModel::answerReadNames(const Bytes& p)
{
    const int command = p[0];
    const auto size = p.size();
    if (size != 4 || (p[1] != 0x01 && p[1] != 0x02) || !validSlot(p[2]))
        return {reply(refusedMalformed, command)};
    const auto& name = (p[1] == 0x01 ? kitNames : patternNames)[static_cast<size_t>(p[2] - 1)];
    return {reply(0x00, command, joined({p[1], p[2], 0x00}, Bytes(name.begin(), name.end())))};
}

std::vector<Bytes> ZephDrumModel::answerSelectKit(const Bytes& p)
{
    const auto size = p.size();
    if (faults.selectionIgnored)
    {
        noteFault("kit selection ignored, command", p[0]);
        return {};
    }
    if (size == 2 && validSlot(p[1]))
    {
        if (faults.selectableUpTo > 0 && p[1] > faults.selectableUpTo)
        {
            noteFault("kit slot cannot be selected, command", p[0]);
            return {};
        }
        kit = p[1];
        // Lets an earlier selection that is already due into the edit buffer before this one
        // replaces it; one not yet due is dropped.
        settleLoading();
        int loadMs = faults.kitLoadMs;
        // The spread only adds time: 200 ms with a spread of 50 gives 200 to 250.
        if (faults.kitLoadSpreadMs > 0)
            loadMs += std::uniform_int_distribution<int>(0, faults.kitLoadSpreadMs)(loadRandom);
        if (loadMs > 0)
        {
            // The device names the new kit at once and plays the old one until the new one has loaded.
            loadingKit = kits[static_cast<size_t>(kit - 1)];
            loadedAtMs = nowMs() + loadMs;
        }
        else
        {
            loadingKit.reset();
            editBufferKit = kits[static_cast<size_t>(kit - 1)];
        }
        std::vector<Bytes> notices;
        if (faults.noticeAfterSelection)
            notices.push_back(Bytes{kitNotice, static_cast<std::uint8_t>(kit), static_cast<std::uint8_t>(kit)});
        // Selections are counted only while this fault is set, since the first test stops the
        // increment.
        if (faults.knobTurnEverySelections > 0 && ++selectionsSeen % faults.knobTurnEverySelections == 0)
        {
            noteFault("kit knob turned after selection, command", p[0]);
            // Wraps at the top: 41 becomes 42, and 100 becomes 1.
            kit = kit % numSlots + 1;
            // The turned-to kit plays at once, so the pending load must go or it would later
            // overwrite the edit buffer.
            loadingKit.reset();
            editBufferKit = kits[static_cast<size_t>(kit - 1)];
            notices.push_back(Bytes{kitNotice, static_cast<std::uint8_t>(kit), static_cast<std::uint8_t>(kit)});
        }
        return notices;
    }
    return {};
}

// Changes the edit buffer or song at once, in any modality, with no store to open or close.
std::vector<Bytes> ZephDrumModel::answerSetState(const Bytes& p)
{
    const int command = p[0];
    const auto size = p.size();
    if (size >= 3 && p[1] == 0x03)
    {
        const int block = p[2] & 0x0F;
        if ((p[2] & 0x70) != 0x10 || block >= numPatternBlocks)
            return {reply(refusedMalformed, command)};
        auto data = slice(p, 3);
        editBufferPattern[static_cast<size_t>(block)] = (block > 0 && isAllZeroTrack(data)) ? Bytes{} : data;
        return {reply(0x00, command)};
    }
    if (size >= 4 && p[1] == 0x04 && p[2] == 0x00)
    {
        const auto record = slice(p, 3);
        const size_t count = record[0];
        // One mask byte covers seven entries, rounded up: a count of 8 needs 2 masks, so the
        // record is 1 + 2 + 8 = 11 bytes.
        const size_t masks = (count + 6) / 7;
        if (record.size() != 1 + masks + count)
            return {reply(refusedMalformed, command)};
        currentSong.record = record;
        return {reply(0x00, command)};
    }
    return {reply(refusedMalformed, command)};
}

std::vector<Bytes> ZephDrumModel::answerReadState(const Bytes& p)
{
    const int command = p[0];
    const auto size = p.size();
    if (size != 3)
        return {reply(refusedMalformed, command)};
    if (p[1] == 0x00 && p[2] == 0x00)
    {
        // Counts down in the fault settings themselves; a negative count is never lowered, so -1
        // lasts for every read.
        const auto takeOne = [](int& count)
        {
            if (count == 0)
                return false;
            if (count > 0)
                --count;
            return true;
        };
        // Tried before the refusals, so an unanswered read doesn't use one up.
        if (takeOne(faults.kitReadsUnanswered))
        {
            noteFault("kit read unanswered, command", command);
            return {};
        }
        if (takeOne(faults.kitReadsRefused))
        {
            noteFault("kit read refused, command", command);
            return {reply(0x01, command, {0x00, 0x00})};
        }
        // Without this a load whose time has passed would still show the old kit.
        settleLoading();
        return {reply(0x00, command, joined({0x00, 0x00}, editBufferKit))};
    }
    if (p[1] == 0x04 && p[2] == 0x00)
    {
        return {reply(0x00, command, joined({0x04, 0x00}, currentSong.record))};
    }
    if (p[1] == 0x03 && p[2] < numPatternBlocks)
    {
        const int block = p[2];
        // Only block 0 reports which tracks hold data; other blocks send both masks as zero, which
        // keeps the data at the same offset. Tracks 1 to 6 use bits 1 to 6, tracks 7 to 12 bits 0
        // to 5: with tracks 1 and 9 filled, the masks go out as 04 02, the higher tracks first.
        std::uint8_t tracks1to6 = 0, tracks7to12 = 0;
        if (block == 0)
        {
            for (int k = 1; k <= 6; ++k)
                if (!editBufferPattern[static_cast<size_t>(k)].empty())
                    tracks1to6 |= static_cast<std::uint8_t>(1 << k);
            for (int k = 7; k <= 12; ++k)
                if (!editBufferPattern[static_cast<size_t>(k)].empty())
                    tracks7to12 |= static_cast<std::uint8_t>(1 << (k - 7));
        }
        return {reply(0x00, command,
                      joined({0x03, static_cast<std::uint8_t>(block), tracks7to12, tracks1to6},
                             editBufferPattern[static_cast<size_t>(block)]))};
    }
    return {reply(refusedMalformed, command)};
}

} // namespace zephsim
