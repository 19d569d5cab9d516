/*
 * Checks how texture pins take and give back uses of the textures passed through them. An output
 * hands its texture to the inputs connected to it, and each input holds a use of its own until it
 * is given another texture, disconnected or destroyed. JournalTexture records the calls in order
 * and counts the users of pooled textures, so the tests can check both the balance and the
 * sequence.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Graph/Base/TexturePins.h"

namespace {

// A texture that writes every use it is given or given back into a journal;
// pooled ones count their users as the pool's targets do.
class JournalTexture final : public GPU_OLD::Texture2D {
public:
    JournalTexture(std::string name, bool pooled, std::vector<std::string>& journal)
        : Texture2D(nullptr, GPU_OLD::TEXTURE_BGRA8, 0)
        , name_(std::move(name))
        , pooled_(pooled)
        , journal_(journal)
    {
    }

    void AddRef() override
    {
        journal_.push_back("add " + name_);
        users += pooled_ ? 1 : 0;
    }
    void Release() override
    {
        journal_.push_back("release " + name_);
        users -= pooled_ ? 1 : 0;
    }
    bool IsPooled() const override { return pooled_; }

    int users = 1; // the pool's own

private:
    std::string name_;
    bool pooled_;
    std::vector<std::string>& journal_;
};

class TexturePinTest : public testing::Test {
protected:
    std::shared_ptr<InputTexturePin> Input()
    {
        auto pin = std::make_shared<InputTexturePin>(nullptr);
        ConnectPins(pin, output_);
        // This second owner keeps the pin alive: it is destroyed only when the test has cleared
        // inputs_ and reset its own pointer too.
        inputs_.push_back(pin);
        return pin;
    }

    // The order of these members matters. They are destroyed from last to first, so the pins go
    // while the textures they may release still exist, and the textures go before the journal they
    // refer to.
    std::vector<std::string> journal_;
    JournalTexture pooled_{"pooled", true, journal_};
    JournalTexture second_{"second", true, journal_};
    JournalTexture plain_{"plain", false, journal_};
    std::shared_ptr<OutputTexturePin> output_ = std::make_shared<OutputTexturePin>(nullptr);
    std::vector<std::shared_ptr<InputTexturePin>> inputs_;
};

TEST_F(TexturePinTest, EveryConnectedInputHoldsItsOwnUseOfAPooledTarget)
{
    auto first = Input();
    auto second = Input();
    auto third = Input();
    EXPECT_TRUE(first->IsEmpty());
    EXPECT_EQ(first->GetTexture(), nullptr);

    output_->SetTexture(&pooled_);
    // The pool's own use and one for each of the three inputs.
    EXPECT_EQ(pooled_.users, 4);
    EXPECT_EQ(third->GetTexture(), &pooled_);
    EXPECT_EQ(third->GetState(), InputTexturePin::kReady);

    second->Disconnect();
    EXPECT_EQ(pooled_.users, 3);
    EXPECT_EQ(second->GetTexture(), nullptr);
    EXPECT_EQ(second->GetState(), InputTexturePin::kDisconnected);
    EXPECT_EQ(second->GetSource(), output_.get());

    inputs_.clear();
    first.reset();
    EXPECT_EQ(pooled_.users, 2); // a destroyed pin gives its use back
    third.reset();
    // This pin gave its use back when it was disconnected, so destroying it must not lower the
    // count again.
    second.reset();
    EXPECT_EQ(pooled_.users, 1);
}

TEST_F(TexturePinTest, ASecondTextureIsTakenAfterTheFirstIsGivenBack)
{
    auto pin = Input();
    pin->SetTexture(&pooled_);
    pin->SetTexture(&second_);
    EXPECT_EQ(journal_, (std::vector<std::string>{"add pooled", "release pooled", "add second"}));
    EXPECT_EQ(pooled_.users, 1);
    EXPECT_EQ(second_.users, 2);
}

TEST_F(TexturePinTest, ABorrowedTextureIsNeverGivenBack)
{
    auto pin = Input();
    pin->SetTexture(&plain_);
    EXPECT_EQ(pin->GetState(), InputTexturePin::kSet);
    EXPECT_EQ(pin->GetTexture(), &plain_);
    // Null also leaves the state at kSet, so the state does not tell whether there is a picture;
    // IsEmpty does.
    pin->SetTexture(nullptr);
    EXPECT_EQ(pin->GetState(), InputTexturePin::kSet);
    EXPECT_TRUE(pin->IsEmpty());
    pin->SetTexture(&plain_);
    pin->Disconnect();
    inputs_.clear();
    pin.reset();
    // AddRef is called for a texture that is not pooled as well, once for each time it was set. No
    // release follows its replacement, the disconnecting or the pin's end.
    EXPECT_EQ(journal_, (std::vector<std::string>{"add plain", "add plain"}));
}

TEST_F(TexturePinTest, AnOutputForwardsAnInputAndAcceptsTexturesUnconnected)
{
    output_->SetTexture(&pooled_);
    EXPECT_TRUE(journal_.empty());

    auto source = std::make_shared<InputTexturePin>(nullptr);
    source->SetTexture(&pooled_);
    auto downstream = Input();
    output_->Forward(*source);
    EXPECT_EQ(downstream->GetTexture(), &pooled_);
    // The pool, source and downstream hold one use each. Forwarding the emptied source below takes
    // away the last two.
    EXPECT_EQ(pooled_.users, 3);
    source->Disconnect();
    output_->Forward(*source);
    EXPECT_TRUE(downstream->IsEmpty());
    EXPECT_EQ(pooled_.users, 1);
}

} // namespace
