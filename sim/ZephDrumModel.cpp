#include "ZephDrumModel.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace zephsim
{
namespace
{

// Command bytes of the protocol.
enum Command : int
{
    modalityCommand = 0x11,
    probeCommand = 0x14,
    writeGlobal = 0x21,
    readGlobal = 0x22,
    globalNotice = 0x27,
    writeData = 0x28,
    readNames = 0x29,
    kitNotice = 0x32,
    selectKit = 0x33,
    patternNotice = 0x34,
    setState = 0x36,
    readState = 0x37
};

// Refusal statuses this device uses.
constexpr int refusedMalformed = 0x01;
constexpr int refusedWrongMode = 0x02;
constexpr int refusedNoStore = 0x03;
constexpr int refusedByFault = 0x7F;

constexpr int uploadModality = 0x0A;
const int knownSettings[] = {0x01, 0x02, 0x05, 0x06, 0x08, 0x0B, 0x0C};

Bytes slice(const Bytes& bytes, size_t from)
{
    return from < bytes.size() ? Bytes(bytes.begin() + static_cast<long>(from), bytes.end()) : Bytes{};
}

bool isAllZeroTrack(const Bytes& block)
{
    return block.size() == 4 && std::all_of(block.begin(), block.end(), [](auto b) { return b == 0; });
}

} // namespace

ZephDrumModel::ZephDrumModel()
{
    for (int i = 0; i < numSlots; ++i)
    {
        kits[static_cast<size_t>(i)] = defaultKit();
        kitNames[static_cast<size_t>(i)] = "Kit " + std::to_string(i + 1);
        patterns[static_cast<size_t>(i)] = emptyPattern();
        patternNames[static_cast<size_t>(i)] = "Pattern " + std::to_string(i + 1);
    }
    editBufferKit = defaultKit();
    editBufferPattern = emptyPattern();
    for (auto setting : knownSettings)
        globals[setting] = 0;
}

Bytes ZephDrumModel::defaultKit(int level)
{
    Bytes record(kitRecordSize, 0);
    for (size_t i = 0; i < 6; ++i)
        record[i] = 1; // types 1..5 at offsets 0..5
    for (size_t i = 6; i < 12; ++i)
        record[i] = 0; // types stored minus one at offsets 6..11
    // Sound groups, each followed by a reserved zero, then Comp and Drive.
    const size_t groups[][2] = {{14, 3}, {18, 3}, {22, 3}, {26, 3}, {30, 3}, {34, 3},
                                {38, 7}, {46, 4}, {51, 5}, {57, 3}, {61, 3}, {65, 3}};
    for (const auto& group : groups)
    {
        record[group[0]] = static_cast<std::uint8_t>(level & 0x7F);
        for (size_t i = 1; i < group[1]; ++i)
            record[group[0] + i] = 64;
    }
    record[68] = 127;
    record[69] = 64;
    record[72] = 100;
    record[73] = 95;
    return record;
}

Pattern ZephDrumModel::emptyPattern(int length, int swing)
{
    Pattern blocks;
    blocks[0] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(swing)};
    return blocks;
}

//==============================================================================
std::vector<Bytes> ZephDrumModel::handle(const Bytes& message)
{
    std::lock_guard<std::mutex> guard(lock);

    auto replies = respond(message);
    if (!replies.empty() && faults.duplicateFraction > 0.0 && chance(faults.duplicateFraction))
    {
        // A merge or a flaky interface hands the host one of the answers twice, right after itself.
        const auto which = static_cast<size_t>(linkRandom() % replies.size());
        replies.insert(replies.begin() + static_cast<long>(which) + 1, replies[which]);
        noteFault("reply sent twice, request", replyCommand(message));
    }
    if (!message.empty() && faults.echoFraction > 0.0 && chance(faults.echoFraction))
    {
        // A MIDI thru loop: the host's own message comes back on the device's output, before the answer.
        replies.insert(replies.begin(), message);
        noteFault("host's message echoed back, request", replyCommand(message));
    }
    if (!heldBack.empty())
    {
        // The held answer goes after this message's own answers when this is a modality request: out of order.
        const bool ahead = replyCommand(message) == 0x11;
        replies.insert(ahead ? replies.end() : replies.begin(), heldBack.begin(), heldBack.end());
        if (ahead)
            noteFault("modality answered ahead of a pending write, request", replyCommand(message));
        heldBack.clear();
    }
    else if (!replies.empty() && replyCommand(message) == writeData && faults.outOfOrderFraction > 0.0 &&
             chance(faults.outOfOrderFraction))
    {
        heldBack = std::move(replies);
        replies.clear();
        noteFault("answer held back, request", writeData);
    }
    return replies;
}

bool ZephDrumModel::chance(double probability)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(linkRandom) < probability;
}

int ZephDrumModel::replyCommand(const Bytes& message)
{
    return message.size() > 6 && message[0] == 0xF0 ? message[6] : (message.empty() ? 0 : message[0]);
}

std::vector<Bytes> ZephDrumModel::respond(const Bytes& message)
{
    if (message.empty())
        return {};

    if (message[0] != 0xF0)
    {
        handleChannelMessage(message);
        return {};
    }

    // A frame must end with F7 and carry this device's header and at least a command.
    if (message.size() < 8 || message.back() != 0xF7 || !std::equal(header.begin(), header.end(), message.begin() + 1))
        return {};

    const Bytes payload(message.begin() + 1 + static_cast<long>(header.size()), message.end() - 1);
    if (std::any_of(payload.begin(), payload.end(), [](auto b) { return b > 0x7F; }))
        return {frame(reply(refusedMalformed, payload[0] & 0x7F))};

    const bool opensStore = payload.size() > 3 && payload[1] == 0x03 && (payload[3] & 0x60) == 0x60;
    if (faults.ignoreOnceAtSlot > 0 && timesIgnored < faults.ignoreTimes && payload.size() > 2 &&
        payload[0] == writeData && payload[2] == faults.ignoreOnceAtSlot && (timesIgnored == 0 || opensStore))
    {
        ++timesIgnored;
        noteFault("request ignored once, command", payload[0]);
        return {};
    }

    if (unheardLeft > 0)
    {
        --unheardLeft;
        noteFault("request unheard, command", payload[0]);
        return {};
    }

    ++requests;
    if (faults.silentFromRequest > 0 && requests >= faults.silentFromRequest && !silenced)
    {
        silenced = true;
        noteFault("silent from here on, request", payload[0]);
    }

    auto replies = handleSysEx(payload);

    if (silenced)
        return {};

    // The store's last write is block 0 (the blocks go highest first); its number sits in the low bits.
    const bool storeEnded = payload.size() > 3 && payload[0] == writeData && payload[1] == 0x03 &&
                            (payload[3] & 0x0F) == 0 && !replies.empty() && replies.front().size() > 7 &&
                            replies.front()[6] == 0x00;
    if (storeEnded && faults.noticesEveryPatternStores > 0 &&
        ++patternStoresSeen % faults.noticesEveryPatternStores == 0)
    {
        const auto number = static_cast<std::uint8_t>(patternStoresSeen % numSlots);
        replies.push_back(kitChangedNotice(number + 1));
        replies.push_back(patternChangedNotice(0x00, number, number));
        replies.push_back(songChangedNotice(1));
        noteFault("knobs turned after the pattern store", payload[0]);
    }

    if (faults.lostPatternBlockAnswer.first != 0 && payload.size() > 3 && payload[0] == writeData &&
        payload[1] == 0x03 && payload[2] == faults.lostPatternBlockAnswer.first &&
        (payload[3] & 0x0F) == faults.lostPatternBlockAnswer.second)
    {
        replies.clear();
        noteFault("pattern block answer lost, command", payload[0]);
    }

    if (faults.dropFraction > 0.0)
    {
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        const auto before = replies.size();
        replies.erase(std::remove_if(replies.begin(), replies.end(),
                                     [&](const Bytes&) { return chance(random) < faults.dropFraction; }),
                      replies.end());
        if (replies.size() != before)
            noteFault("reply dropped, request", payload[0]);
    }
    return replies;
}

void ZephDrumModel::noteFault(const std::string& what, int command)
{
    char hex[8];
    std::snprintf(hex, sizeof(hex), " %02X", command & 0xFF);
    faultNotes.push_back(what + hex);
}

std::vector<std::string> ZephDrumModel::takeFaultNotes()
{
    std::lock_guard<std::mutex> guard(lock);
    return std::exchange(faultNotes, {});
}

void ZephDrumModel::handleChannelMessage(const Bytes& message)
{
    const auto status = message[0];
    if (status == 0xF8)
        ++clocks;
    else if (status == 0xFA || status == 0xFB)
        running = true;
    else if (status == 0xFC)
        running = false;
    else if ((status & 0xF0) == 0xB0 && message.size() >= 3)
        controlChanges.emplace_back(message[1], message[2]);
}

std::vector<Bytes> ZephDrumModel::handleSysEx(const Bytes& payload)
{
    const int command = payload[0];

    const auto refused = faults.refusedCommands.find(command);
    if (refused != faults.refusedCommands.end())
    {
        noteFault("refused by fault, command", command);
        return {frame(reply(refused->second, command))};
    }

    // A write into a slot at or above the silent slot makes the device go quiet from then on.
    if (faults.silentFromSlot > 0 && command == writeData && payload.size() >= 3 &&
        (payload[1] == 0x00 || payload[1] == 0x03) && payload[2] >= faults.silentFromSlot && !silenced)
    {
        silenced = true;
        noteFault("silent from this slot write on, command", command);
    }

    auto replies = answer(payload);
    std::vector<Bytes> framed;
    for (auto& r : replies)
        framed.push_back(frame(r));
    return framed;
}

bool ZephDrumModel::shouldRefuseBlock(int slot, int block) const
{
    return faults.refusedPatternBlock.first == slot && faults.refusedPatternBlock.second == block;
}

std::vector<Bytes> ZephDrumModel::answer(const Bytes& p)
{
    const int command = p[0];
    const auto size = p.size();

    switch (command)
    {
    case probeCommand:
    {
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

    case modalityCommand:
        if (size != 3 || p[1] != 0x01)
            return {reply(refusedMalformed, command)};
        mode = p[2];
        return {reply(0x00, command)};

    case readGlobal:
    {
        if (size != 3)
            return {reply(refusedMalformed, command)};
        const int setting = (p[1] << 8) | p[2];
        const auto found = globals.find(setting);
        if (found == globals.end())
            return {reply(refusedMalformed, command)};
        if (setting == 0x01 && faults.knobBehaviourNotReported)
        {
            noteFault("knob behaviour sent without its value, command", command);
            return {reply(0x00, command, {p[1], p[2]})};
        }
        return {reply(0x00, command, {p[1], p[2], static_cast<std::uint8_t>(found->second & 0x7F)})};
    }

    case writeGlobal:
    {
        const bool wide = size >= 2 && (p[1] & 0x20) != 0;
        if (size != (wide ? 5u : 4u))
            return {reply(refusedMalformed, command)};
        const int setting = ((p[1] & ~0x20) << 8) | p[2];
        if (globals.find(setting) == globals.end())
            return {reply(refusedMalformed, command)};
        globals[setting] = wide ? (p[3] << 7) | p[4] : p[3];
        return {reply(0x00, command)};
    }

    case writeData:
    {
        if (size < 4)
            return {reply(refusedMalformed, command)};
        const int kind = p[1];
        const int slot = p[2];
        if (!validSlot(slot))
            return {reply(refusedMalformed, command)};

        if (kind == 0x00)
        {
            if (mode != uploadModality)
                return {reply(refusedWrongMode, command)};
            if (p[3] != 0x00 || size != 4 + kitRecordSize)
                return {reply(refusedMalformed, command)};
            if (slot == faults.refusedKitSlot)
            {
                noteFault("kit write refused by fault, command", command);
                return {reply(refusedByFault, command)};
            }
            kits[static_cast<size_t>(slot - 1)] = slice(p, 4);
            return {reply(0x00, command)};
        }
        if (kind == 0x01 || kind == 0x02)
        {
            if (p[3] != 0x00)
                return {reply(refusedMalformed, command)};
            (kind == 0x01 ? kitNames : patternNames)[static_cast<size_t>(slot - 1)] = text(p, 4);
            return {reply(0x00, command)};
        }
        if (kind == 0x03)
        {
            const int flags = p[3] & 0x70;
            const int block = p[3] & 0x0F;
            if (mode != uploadModality)
                return {reply(refusedWrongMode, command)};
            if (block >= numPatternBlocks || (flags != 0x60 && flags != 0x40))
                return {reply(refusedMalformed, command)};
            if (shouldRefuseBlock(slot, block))
            {
                noteFault("pattern block refused by fault, command", command);
                return {reply(refusedByFault, command)};
            }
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
            storeBlocks[static_cast<size_t>(block)] = (block > 0 && isAllZeroTrack(data)) ? Bytes{} : data;
            if (block == 0)
            {
                patterns[static_cast<size_t>(slot - 1)] = storeBlocks;
                storeSlot.reset();
            }
            return {reply(0x00, command)};
        }
        return {reply(refusedMalformed, command)};
    }

    case readNames:
    {
        if (size != 4 || (p[1] != 0x01 && p[1] != 0x02) || !validSlot(p[2]))
            return {reply(refusedMalformed, command)};
        const auto& name = (p[1] == 0x01 ? kitNames : patternNames)[static_cast<size_t>(p[2] - 1)];
        Bytes data{p[1], p[2], 0x00};
        data.insert(data.end(), name.begin(), name.end());
        return {reply(0x00, command, data)};
    }

    case selectKit:
        if (size == 2 && validSlot(p[1]))
        {
            kit = p[1];
            editBufferKit = kits[static_cast<size_t>(kit - 1)];
        }
        return {};

    case setState:
    {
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
            const size_t masks = (count + 6) / 7;
            if (record.size() != 1 + masks + count)
                return {reply(refusedMalformed, command)};
            currentSong.record = record;
            return {reply(0x00, command)};
        }
        return {reply(refusedMalformed, command)};
    }

    case readState:
    {
        if (size != 3)
            return {reply(refusedMalformed, command)};
        if (p[1] == 0x00 && p[2] == 0x00)
        {
            Bytes data{0x00, 0x00};
            data.insert(data.end(), editBufferKit.begin(), editBufferKit.end());
            return {reply(0x00, command, data)};
        }
        if (p[1] == 0x04 && p[2] == 0x00)
        {
            Bytes data{0x04, 0x00};
            data.insert(data.end(), currentSong.record.begin(), currentSong.record.end());
            return {reply(0x00, command, data)};
        }
        if (p[1] == 0x03 && p[2] < numPatternBlocks)
        {
            const int block = p[2];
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
            Bytes data{0x03, static_cast<std::uint8_t>(block), tracks7to12, tracks1to6};
            const auto& bytes = editBufferPattern[static_cast<size_t>(block)];
            data.insert(data.end(), bytes.begin(), bytes.end());
            return {reply(0x00, command, data)};
        }
        return {reply(refusedMalformed, command)};
    }

    default:
        return {reply(refusedMalformed, command)};
    }
}

Bytes ZephDrumModel::reply(int status, int command, const Bytes& data)
{
    Bytes payload;
    payload.reserve(2 + data.size());
    payload.push_back(static_cast<std::uint8_t>(status));
    payload.push_back(static_cast<std::uint8_t>(command));
    payload.insert(payload.end(), data.begin(), data.end());
    return payload;
}

Bytes ZephDrumModel::frame(const Bytes& payload)
{
    Bytes message;
    message.reserve(header.size() + payload.size() + 2);
    message.push_back(0xF0);
    message.insert(message.end(), header.begin(), header.end());
    message.insert(message.end(), payload.begin(), payload.end());
    message.push_back(0xF7);
    return message;
}

std::string ZephDrumModel::text(const Bytes& payload, size_t from)
{
    std::string result;
    for (size_t i = from; i < payload.size() && payload[i] != 0; ++i)
        result.push_back(static_cast<char>(payload[i]));
    return result;
}

} // namespace zephsim
