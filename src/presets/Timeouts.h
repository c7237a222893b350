#pragma once

/** The upload's waits: each awaited answer has a bound of its own, learned from the device's pace; these are its
 * limits. */
namespace Quorvel::Products::ZEPH::UploadTimeouts
{

/** The shortest bound on one answer: the protocol's own second. */
inline constexpr int answerFloorMs = 1000;
/** The bound is this many times a high percentile of the recent answers... */
inline constexpr int answerPaceFactor = 3;
/** ...and never longer than this, a retry's doubling included. */
inline constexpr int answerCapMs = 8000;
/** The longest wait for a quiet link before a retry goes ahead anyway (the device keeps talking). */
inline constexpr int quietWaitLimitMs = 15000;
/** A retry asks the device to answer again for at most this long once it has been heard since the failure... */
inline constexpr int resynchroniseLimitMs = 20000;
/** ...and for at most this long when it has said nothing since (a pulled cable, a device switched off); both from
    the first time it is asked. */
inline constexpr int silentDeviceLimitMs = 10000;
/** A message's answer stays owed after its attempt failed, until no answer at all has come for this many bounds
    on one answer... */
inline constexpr int owedQuietBounds = 3;
/** ...or for this long, whichever is longer: by then the device could no longer send it. */
inline constexpr int owedQuietFloorMs = 5000;
/** A send under way this long when an exchange fails means the driver, not the device, held it up. */
inline constexpr int stalledSendMs = 500;

} // namespace Quorvel::Products::ZEPH::UploadTimeouts
