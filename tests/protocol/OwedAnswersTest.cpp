/*
 * Checks the ledger of messages still waiting for an answer. A debt holds a message id, its
 * command, the number of answers that had arrived when it was handed over, and the time of the
 * hand-over. An answer settles the oldest debt of its command whose count lies below the answer's
 * own number, and forgive drops debts that stayed unanswered through a quiet spell.
 */
#include <protocol/DeviceProtocol.h>
#include <protocol/OwedAnswers.h>

#include <gtest/gtest.h>

using Quorvel::ZEPH::OwedAnswers;
namespace Command = Quorvel::ZEPH::Command;

TEST(OwedAnswers, AnAnswerPaysTheOldestDebtOfItsCommandTakenBeforeItArrived)
{
    OwedAnswers owed;
    owed.owe(1, Command::writeSlot, 0, 0);
    owed.owe(2, Command::setModality, 0, 10);
    owed.owe(3, Command::writeSlot, 2, 20); // taken once two answers had arrived

    EXPECT_EQ(owed.credit(Command::writeSlot, 1)->id, 1);
    EXPECT_FALSE(owed.credit(Command::writeSlot, 2).has_value()) << "message 3 was taken after this answer came";
    EXPECT_EQ(owed.credit(Command::writeSlot, 3)->id, 3);
    // Only message 2 is left, so asking from id 2 upward finds it and asking from 3 finds nothing.
    EXPECT_TRUE(owed.owesFrom(2));
    EXPECT_FALSE(owed.owesFrom(3));
    EXPECT_EQ(owed.credit(Command::setModality, 4)->id, 2);
    EXPECT_TRUE(owed.isEmpty());
    EXPECT_FALSE(owed.credit(Command::setModality, 5).has_value()) << "a surplus";
}

TEST(OwedAnswers, ADebtIsGivenUpOnlyAfterAQuietSpellSinceItsHandOverAndTheLastAnswer)
{
    OwedAnswers owed;
    owed.owe(1, Command::writeSlot, 0, 1000);
    owed.owe(2, Command::writeSlot, 0, 3000);
    // The spell runs from the later of the hand-over and the last answer: 1000 + 5000 = 6000 for
    // the first debt, but 4000 + 5000 = 9000 once an answer came at 4000.
    EXPECT_EQ(owed.nextForgiveness(0, 5000), 6000);
    EXPECT_EQ(owed.nextForgiveness(4000, 5000), 9000) << "an answer since starts the spell again";

    owed.forgive(8999, 4000, 5000);
    EXPECT_TRUE(owed.owesFrom(1));
    owed.forgive(9000, 4000, 5000);
    EXPECT_TRUE(owed.isEmpty());
    EXPECT_FALSE(owed.nextForgiveness(4000, 5000).has_value());

    owed.owe(3, Command::writeSlot, 0, 1000);
    owed.owe(4, Command::writeSlot, 0, 7000);
    // Debt 3 was due at 6000 and goes; debt 4 is due only at 12000.
    owed.forgive(7000, 0, 5000);
    // The earlier one was taken long enough ago; the later one stays owed, and the next answer is its.
    EXPECT_EQ(owed.credit(Command::writeSlot, 1)->id, 4);
    EXPECT_TRUE(owed.isEmpty());
}
