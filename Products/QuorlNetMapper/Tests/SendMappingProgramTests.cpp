// The editor sends its mapping to the media server: bin/Pravion with its
// Quorl-Net output runs in the far namespace of a veth pair, the editor (as
// its entry makes it) in the near one, with the emulated controllers on
// near addresses that both servers reach.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QUndoStack>

#include <filesystem>
#include <fstream>

#include "Devices/DeviceModel.h"
#include "MapperWindow.h"
#include "ModalAnswers.h"
#include "Quorl/QuorlMapping.h"
#include "UI/MappingCommands.h"
#include "UI/QUORLMMainForm.h"
#include "ZelTest/NetworkNamespacePair.h"
#include "ZelTest/PravionProgram.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/QuorlController.h"
#include "ZelTest/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using MapperTest::MapperWindow;
using MapperTest::ModalAnswers;
using ZelTest::QuorlController;

class SendMappingProgramTest : public PravionProgram::ProgramTest {
protected:
    fs::path MappingFile() const { return LibraryRoot() / "QuorlNet" / "mappings.qrl"; }
    fs::path OutputLog() const { return state_ / "Zelkor" / "Pravion" / "QuorlNetOutput.txt"; }

    QPersistentModelIndex Row(int64_t deviceId) { return editor_.Row(deviceId); }

    MapperWindow editor_;
};

} // namespace

TEST_F(SendMappingProgramTest, TheMediaServerTakesTheSentMappingAndFeedsTheControllersOnIt)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZelTest::NetworkNamespacePair pair;
    ASSERT_TRUE(pair.IsUp()) << pair.Error();
    ASSERT_TRUE(pair.AddNearAddress("10.79.0.3") && pair.AddNearAddress("10.79.0.4"));
    const std::vector<QuorlController::Config> controllers = {QuorlController::Node("10.79.0.3", 31, {{4, 1}}),
                                                              QuorlController::Node("10.79.0.4", 32, {{4, 1}})};

    // The media server: its Quorl-Net output on, no device mapped yet.
    fs::create_directories(PreferencesFolder());
    std::ofstream(PreferencesFolder() / "Quorl-Net.xml")
        << "<QuorlNet name=\"Pravion\" address=\"" << pair.FarAddress() << "\" discoveryIntervalMs=\"100\">"
        << "<Discover address=\"" << pair.NearAddress() << "\"/><Discover address=\"10.79.0.3\"/>"
        << "<Discover address=\"10.79.0.4\"/></QuorlNet>";
    WritePreferences("QUORLNETOUTPUTACTIVE=\"1\" AUTOFULLSCREEN=\"0\" EXCLUSIVEMODE=\"0\"");
    {
        // Its output needs a mapping file: an empty one on another canvas.
        Quorl::QuorlMapping empty;
        empty.canvasWidth = 8;
        empty.canvasHeight = 8;
        fs::create_directories(MappingFile().parent_path());
        ASSERT_EQ(Quorl::WriteMappingFile(MappingFile(), empty), 0);
    }
    // The editor's server on the near end.
    {
        const fs::path editorSettings = editor_.Folders().Config() / "Zelkor" / "Pravion5" / "Quorl-Net.xml";
        std::ofstream(editorSettings) << "<QuorlNet name=\"QuorlNetMapper\" address=\"" << pair.NearAddress()
                                      << "\" discoveryIntervalMs=\"100\"><Discover address=\"" << pair.FarAddress()
                                      << "\"/><Discover address=\"10.79.0.3\"/><Discover address=\"10.79.0.4\"/>"
                                         "</QuorlNet>";
    }
    ASSERT_TRUE(editor_.Start(controllers));
    Start({"netns", "exec", pair.FarName(), ZEL_PRAVION_PATH}, "ip");
    // The engine's own output: the media server loads the plug-in for its
    // size first and releases it again, with its server and what was sent to it.
    ASSERT_TRUE(WaitForText(OutputLog(), "Quorl-Net output: started", 60s)) << ZelTest::ReadFileBytes(LogFile());

    DeviceManager& devices = editor_.Devices();
    const QPersistentModelIndex first = Row(3100);
    const QPersistentModelIndex second = Row(3200);
    ASSERT_TRUE(first.isValid() && second.isValid());
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return devices.GetServerNumber() == 1; }));
    // And the media server knows the editor.
    ASSERT_TRUE(WaitForOutput("Quorl-Net: server \"QuorlNetMapper\" at")) << ZelTest::ReadFileBytes(output_);
    // Two strips on a canvas of 16 x 9.
    editor_.Window().UpdateCanvasSize(16, 9);
    QUndoStack& stack = *editor_.Window().UndoStack();
    stack.push(new CreateNewDeviceMappingCommand({QModelIndex(first)}, 0, 1, &devices, editor_.Window().MapEditorScene()));
    stack.push(new CreateNewDeviceMappingCommand({QModelIndex(second)}, 12, 7, &devices, editor_.Window().MapEditorScene()));
    ASSERT_TRUE(devices.unsavedChanges_);

    // The refusal says to try again, as a user would: on a busy machine the
    // editor's connection to the media server may still be coming up.
    size_t refused = 0;
    for (; refused < 5; ++refused) {
        ModalAnswers told({});
        editor_.Window().Form()->actionSend_Mapping->trigger();
        if (told.Answered() == 0) {
            break;
        }
        MapperWindow::ProcessUntil([] { return false; }, 1s);
    }
    EXPECT_LT(refused, 5u) << "every send was refused";
    EXPECT_FALSE(devices.unsavedChanges_);

    // The media server keeps it and feeds both controllers from it.
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        const auto kept = Quorl::ReadMappingFile(MappingFile());
        return kept && kept->canvasWidth == 16 && kept->canvasHeight == 9 && kept->windows.size() == 2;
    }, 60s)) << ZelTest::ReadFileBytes(OutputLog()) << "\nthe media server's log:\n" << ZelTest::ReadFileBytes(LogFile());
    const auto kept = Quorl::ReadMappingFile(MappingFile());
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->windows.size(), 2u);
    const Quorl::QuorlMapping own = devices.Server()->GetMapping();
    for (const auto& window : kept->windows) {
        SCOPED_TRACE(window.deviceId);
        const Quorl::QuorlSamplingWindow* sent = nullptr;
        for (const auto& ownWindow : own.windows) {
            sent = ownWindow.deviceId == window.deviceId ? &ownWindow : sent;
        }
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(window.centreX, sent->centreX);
        EXPECT_EQ(window.centreY, sent->centreY);
    }
    for (size_t n = 0; n < controllers.size(); ++n) {
        SCOPED_TRACE(controllers[n].address);
        const ZelTest::QuorlController& controller = editor_.Controller(n);
        const int frames = controller.Frames();
        EXPECT_TRUE(ZelTest::WaitUntil([&] { return controller.Frames() > frames + 5; }, 60s));
        EXPECT_EQ(controller.LastFrame(0).size(), 12u) << "four LEDs";
    }
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}
