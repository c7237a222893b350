/*
 * Plays the device's side of the protocol, with faults that can be switched on at the device and
 * on the link. handle() holds the lock and calls respond(), which checks the frame, applies the
 * faults that swallow requests or answers and passes the payload to handleSysEx(). On the way back
 * handle() may repeat an answer, echo the host's message or hold an answer over to the next call.
 * Faults that strike leave notes, which pile up until takeFaultNotes() collects them.
 */
#include "ZephDrumModel.h"

#include "ZephDrumCodes.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace zephsim
{
using namespace codes;

ZephDrumModel::ZephDrumModel()
{
    // Each slot holds a kit of its own, as an owner's drum machine does (slot 100's is the default kit).
    for (int i = 0; i < numSlots; ++i)
    {
        kits[static_cast<size_t>(i)] = defaultKit(i + 1);
        kitNames[static_cast<size_t>(i)] = "Kit " + std::to_string(i + 1);
        patterns[static_cast<size_t>(i)] = emptyPattern();
        patternNames[static_cast<size_t>(i)] = "Pattern " + std::to_string(i + 1);
    }
    // It plays kit 1 as stored.
    editBufferKit = kits[0];
    editBufferPattern = emptyPattern();
    for (auto setting : knownSettings)
        globals[setting] = 0;
}

// Builds a record whose sound groups start with level, so kits made with different levels can be
// told apart. The level is cut to 7 bits, so 128 would wrap to 0.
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
    // Each pair is an offset and a length: {14, 3} puts the level at 14 and 64 at 15 and 16, and
    // leaves 17 at zero.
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

// Only block 0 gets bytes, the length and the swing; the other blocks stay as a new Pattern has
// them.
Pattern ZephDrumModel::emptyPattern(int length, int swing)
{
    Pattern blocks;
    blocks[0] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(swing)};
    return blocks;
}

//==============================================================================
std::vector<Bytes> ZephDrumModel::handle(const Bytes& message)
{
    // Held for the whole exchange, so a request and its faults are dealt with before another
    // thread's message gets in. The helpers called from here must not take the lock again, as a
    // std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> guard(lock);

    auto replies = respond(message);
    if (!replies.empty() && faults.duplicateFraction > 0.0 && chance(faults.duplicateFraction))
    {
        // A merge or a flaky interface hands the host one of the answers twice, right after itself.
        const auto which = static_cast<size_t>(linkRandom() % replies.size());
        // With answers A and B and which at 0, the host gets A, A, B.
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
        // Whatever message comes next releases the held answer, even a clock that has no answer of
        // its own. It normally goes first, which keeps the order of the requests; only a modality
        // request gets its own answer in front.
        replies.insert(ahead ? replies.end() : replies.begin(), heldBack.begin(), heldBack.end());
        if (ahead)
            noteFault("modality answered ahead of a pending write, request", replyCommand(message));
        heldBack.clear();
    }
    else if (!replies.empty() && replyCommand(message) == writeData && faults.outOfOrderFraction > 0.0 &&
             chance(faults.outOfOrderFraction))
    {
        // The answer stays here until handle() is called again. As this is the else branch, a
        // write that releases a held answer never has its own held.
        heldBack = std::move(replies);
        // A vector that has been moved from may hold anything, so it is emptied explicitly.
        replies.clear();
        noteFault("answer held back, request", writeData);
    }
    return replies;
}

// The draw is at least 0 and below 1, so 0 never strikes and 1 always does. Callers test for a
// fraction above 0 first, so a fault that is off uses up no random number and leaves the others'
// sequence alone.
bool ZephDrumModel::chance(double probability)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(linkRandom) < probability;
}

// In a SysEx request the command sits at index 6, after F0 and the header. For other messages the
// first byte stands in, so a clock is noted as F8, and an empty message gives 0.
int ZephDrumModel::replyCommand(const Bytes& message)
{
    return message.size() > 6 && message[0] == 0xF0 ? message[6] : (message.empty() ? 0 : message[0]);
}

// The order of the checks matters: a request swallowed by the first faults is neither counted nor
// acted on, while silence and lost or dropped answers apply only after the model has handled it.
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

    // The length check above leaves at least one byte here, so payload[0] can be read from now on
    // without another check.
    const Bytes payload(message.begin() + 1 + static_cast<long>(header.size()), message.end() - 1);
    // SysEx data bytes have 7 bits. The refusal echoes the command cut to 7 bits too, so that the
    // answer is itself a valid frame.
    if (std::any_of(payload.begin(), payload.end(), [](auto b) { return b > 0x7F; }))
        return {frame(reply(refusedMalformed, payload[0] & 0x7F))};

    // Both bits of 0x60 must be set beside the block number in the low bits: 6C passes, 4C does
    // not.
    const bool opensStore = payload.size() > 3 && payload[1] == 0x03 && (payload[3] & 0x60) == 0x60;
    // The first write into the slot is ignored whatever it carries; after that only writes that
    // open a store are, until ignoreTimes is reached.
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
    // Counted from 1 and tested before handling, so the request with this very number already goes
    // unanswered.
    if (faults.silentFromRequest > 0 && requests >= faults.silentFromRequest && !silenced)
    {
        silenced = true;
        noteFault("silent from here on, request", payload[0]);
    }

    auto replies = handleSysEx(payload);

    // Checked after handling, so a silent device still changes its state. Only the answers are
    // withheld.
    if (silenced)
        return {};

    // The store's last write is block 0 (the blocks go highest first); its number sits in the low bits.
    const bool storeEnded = payload.size() > 3 && payload[0] == writeData && payload[1] == 0x03 &&
                            (payload[3] & 0x0F) == 0 && !replies.empty() && replies.front().size() > 7 &&
                            replies.front()[6] == 0x00;
    // Only stores whose last block was accepted count, as index 6 of an answer is its status. With
    // 3, the notices follow the third such store, the sixth and so on.
    if (storeEnded && faults.noticesEveryPatternStores > 0 &&
        ++patternStoresSeen % faults.noticesEveryPatternStores == 0)
    {
        // Stays below numSlots. The kit notice is given the number plus one, the pattern notice
        // the number itself.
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
        // Notices added just above go with the answer. Nothing counts this fault down, so the
        // answer to that block is lost every time it is written.
        replies.clear();
        noteFault("pattern block answer lost, command", payload[0]);
    }

    if (faults.dropFraction > 0.0)
    {
        // Each answer has its own draw, so one of several may be lost alone. This local name hides
        // the member chance(), and it draws from random rather than linkRandom.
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

// Appends the command as two hex digits, as in "request unheard, command 28". The mask keeps it to
// two, which fits the buffer. Takes no lock, since handle() already holds it.
void ZephDrumModel::noteFault(const std::string& what, int command)
{
    char hex[8];
    std::snprintf(hex, sizeof(hex), " %02X", command & 0xFF);
    faultNotes.push_back(what + hex);
}

std::vector<std::string> ZephDrumModel::takeFaultNotes()
{
    std::lock_guard<std::mutex> guard(lock);
    // Swaps in an empty list, so each note is handed out once.
    return std::exchange(faultNotes, {});
}

// Follows the MIDI status bytes: F8 is a clock, FA start, FB continue, FC stop, and B0 to BF a
// control change, whose channel is ignored. A control change cut short is dropped, as is any other
// status.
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

    // Looked up before anything else, so a command refused by fault changes nothing and cannot set
    // off the silence below.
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
        // The write that sets this off is still carried out below, but respond() then withholds
        // its answer as well.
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

// Puts the status first and the command it answers second, then the data. This is the payload
// only; frame() adds the rest.
Bytes ZephDrumModel::reply(int status, int command, const Bytes& data)
{
    Bytes payload;
    payload.reserve(2 + data.size());
    payload.push_back(static_cast<std::uint8_t>(status));
    payload.push_back(static_cast<std::uint8_t>(command));
    payload.insert(payload.end(), data.begin(), data.end());
    return payload;
}

// Wraps a payload for the wire: status 01 for command 28 becomes F0, the header, 01 28, F7.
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

// Reads up to the first zero byte or the end of the payload, so a name needs no terminator, and a
// start past the end gives an empty string.
std::string ZephDrumModel::text(const Bytes& payload, size_t from)
{
    std::string result;
    for (size_t i = from; i < payload.size() && payload[i] != 0; ++i)
        result.push_back(static_cast<char>(payload[i]));
    return result;
}

} // namespace zephsim
