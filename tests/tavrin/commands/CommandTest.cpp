// The command record: its three constructors, argument order and the null time stamp.
#include "commands/Command.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandTest, ConstructorsFillTheFields)
{
    // Only the address of this int is used, as a sender identity compared by pointer.
    int sender = 0;
    // Given as b then a, the keys still come back in ascending order.
    const Command mapForm(&sender, "set", "kestrow", QMap<QString, QVariant>{{"b", 2}, {"a", 1}});
    // Key-and-value form: exactly one argument, which here holds an invalid value.
    const Command keyForm(&sender, "get", "moleculerenderer", "enableSSAO", QVariant());
    // Three-argument form: no receiver, and the third text becomes the only key.
    const Command shortForm(&sender, "action", "reset", QVariant());

    EXPECT_EQ("set", mapForm.command);
    EXPECT_EQ("kestrow", mapForm.receiver);
    EXPECT_EQ(QStringList({"a", "b"}), mapForm.args.keys());
    EXPECT_EQ(&sender, mapForm.sender);

    EXPECT_EQ("moleculerenderer", keyForm.receiver);
    EXPECT_EQ(QStringList({"enableSSAO"}), keyForm.args.keys());
    EXPECT_FALSE(keyForm.args.value("enableSSAO").isValid());

    EXPECT_TRUE(shortForm.receiver.isEmpty());
    EXPECT_EQ("action", shortForm.command);
    EXPECT_EQ(QStringList({"reset"}), shortForm.args.keys());

    // No constructor stamps the time.
    for (const Command* command : {&mapForm, &keyForm, &shortForm})
        EXPECT_TRUE(command->timestamp.isNull());
}

TEST(CommandTest, ArgumentsIterateInAscendingOrderAndKeysReplace)
{
    Command command(nullptr, "set", "f", "zeta", 1);
    // insert adds new keys and replaces the value of an existing one, so zeta goes from 1 to 3.
    command.args.insert("alpha", 2);
    // A key with an invalid value is still a key.
    command.args.insert("mid", QVariant());
    command.args.insert("zeta", 3);
    EXPECT_EQ(QStringList({"alpha", "mid", "zeta"}), command.args.keys());
    EXPECT_EQ(QVariant(3), command.args.value("zeta"));

    const Command copy = command;
    EXPECT_EQ(command.args, copy.args);
    EXPECT_EQ(command.command, copy.command);
}

// A command crosses queued connections inside a QVariant, so it must survive the round trip.
TEST(CommandTest, TravelsInAVariant)
{
    const Command command(nullptr, "set", "f", "a", 1.5);
    // QVariant::fromValue needs Command known to the meta-type system, and the fields must come
    // back out unchanged.
    const QVariant variant = QVariant::fromValue(command);
    const Command back = variant.value<Command>();
    EXPECT_EQ("set", back.command);
    EXPECT_EQ("f", back.receiver);
    EXPECT_EQ(QVariant(1.5), back.args.value("a"));
}

} // namespace
