/*
 * Carries general state changes to the engine as messages of one category, told apart by their
 * type. The mouse position is the one class here that coalesces; the others keep their push order,
 * and a drain delivers them ahead of it. The two classes that hold display settings override
 * Destroy, which lets go of the clones when the last reference is released.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/ThreadMessage/Messages/EditorRecords.h"
#include "Engine/ThreadMessage/ThreadMessage.h"
#include "GPU/DisplaySettings.h"
#include "Model/IDService.h"

// Becomes the message's type and, with the category, the queue's coalescing key: the mouse
// position gets (1 << 16) | 7 = 65543. Numbers must stay unique within the category.
enum ETHM_GENERAL : uint32_t {
    ETHM_GENERAL_OUTPUTUPDATE = 0,
    ETHM_GENERAL_OUTPUTGROUPDISPLAYSETTINGSUPDATE = 2,
    ETHM_GENERAL_GROUPPROPERTY = 3,
    ETHM_GENERAL_RUBBERBAND = 4,
    ETHM_GENERAL_SELECTIONBOX = 5,
    ETHM_GENERAL_EDITORSPACE = 6,
    ETHM_GENERAL_OUTPUTMOUSE = 7,
    ETHM_GENERAL_OPTIONS = 8,
    ETHM_GENERAL_OUTPUTGROUPUPDATE = 9,
};

// The option numbers of ThreadMessage_General_Options.
enum ETHM_GENERAL_OPTION : uint8_t {
    ETHM_OPTION_FORCETOBLACK = 0,
    ETHM_OPTION_SCREENIDENTIFIERS = 1,
    ETHM_OPTION_CHECKEROVERLAY = 2,
    ETHM_OPTION_WIREFRAME = 3,
    ETHM_OPTION_MULTISAMPLING = 4,
    ETHM_OPTION_SURFACENAMES = 5,
    ETHM_OPTION_FULLSCREENEDITING = 6,
    ETHM_OPTION_FULLSCREENSELECTION = 7,
    ETHM_OPTION_FULLSCREENMOUSE = 8,
    ETHM_OPTION_CROPMODE = 9,
    ETHM_OPTION_ANIMATIONS = 10,
    // Sent by ThreadMessageInbox::Drain itself after a push was lost, not in answer to a user's
    // setting.
    ETHM_OPTION_RESYNC = 11,
    ETHM_OPTION_GCTESTPATTERN = 12,
};

// Editor view ids of ThreadMessage_General_OutputUpdate and _EditorSpace.
enum : uint32_t { kEditorViewSampling = 0, kEditorViewOutput = 1, kEditorViewGeomCorrection = 2 };

class ThreadMessage_General_OutputUpdate : public ThreadMessage {
public:
    ThreadMessage_General_OutputUpdate() : ThreadMessage(ETHM_CATEGORY_GENERAL, ETHM_GENERAL_OUTPUTUPDATE, false) {}
    // Release calls this once the count reaches zero, just before it deletes the message.
    void Destroy() override { displaySettings.reset(); }

    // A clone of the view's settings.
    GPU::DisplaySettingsOutputPtr displaySettings;
    uint32_t viewId = 0;
};

class ThreadMessage_General_OutputGroupDisplaySettingsUpdate : public ThreadMessage {
public:
    ThreadMessage_General_OutputGroupDisplaySettingsUpdate()
        : ThreadMessage(ETHM_CATEGORY_GENERAL, ETHM_GENERAL_OUTPUTGROUPDISPLAYSETTINGSUPDATE, false)
    {
    }
    void Destroy() override { outputs.clear(); }

    // Clones of the group's settings, in the group's output order.
    std::vector<GPU::DisplaySettingsOutputPtr> outputs;
};

class ThreadMessage_General_Group_Property : public ThreadMessage {
public:
    ThreadMessage_General_Group_Property() : ThreadMessage(ETHM_CATEGORY_GENERAL, ETHM_GENERAL_GROUPPROPERTY, false) {}

    // 0: the test pattern's source or mode.
    uint32_t property = 0;
    Qoxuid groupId;
};

// One payload serves two types, so the caller has to pass ETHM_GENERAL_RUBBERBAND or
// ETHM_GENERAL_SELECTIONBOX. Another value would compile but announce a different class to the
// receiver.
class ThreadMessage_General_RubberBand : public ThreadMessage {
public:
    // Type 4 carries the rubber band, 5 the selection box.
    explicit ThreadMessage_General_RubberBand(const ETHM_GENERAL& type) : ThreadMessage(ETHM_CATEGORY_GENERAL, type, false) {}

    // 1 the output editor, 0 the sampling editor.
    uint32_t editor = 0;
    SRubberBand rubberBand;
};

class ThreadMessage_General_EditorSpace : public ThreadMessage {
public:
    ThreadMessage_General_EditorSpace() : ThreadMessage(ETHM_CATEGORY_GENERAL, ETHM_GENERAL_EDITORSPACE, false) {}

    uint32_t editor = 0;
    QoxEditorSpaceSettings settings;
};

// Only the newest position of a frame matters.
class ThreadMessage_General_OutputMouse : public ThreadMessage {
public:
    ThreadMessage_General_OutputMouse() : ThreadMessage(ETHM_CATEGORY_GENERAL, ETHM_GENERAL_OUTPUTMOUSE, true) {}

    Qoxuid groupId;
    // Device coordinates in the group's output, -1 to 1.
    float x = 0.0f;
    float y = 0.0f;
};

class ThreadMessage_General_Options : public ThreadMessage {
public:
    ThreadMessage_General_Options() : ThreadMessage(ETHM_CATEGORY_GENERAL, ETHM_GENERAL_OPTIONS, false) {}

    // Holds an ETHM_GENERAL_OPTION. The default 0 is itself a valid option,
    // ETHM_OPTION_FORCETOBLACK, so a message sent unfilled reads as that option switched off.
    uint8_t option = 0;
    bool enabled = false;
    float value = 0.0f;
};

class ThreadMessage_General_OutputGroupUpdate : public ThreadMessage {
public:
    ThreadMessage_General_OutputGroupUpdate() : ThreadMessage(ETHM_CATEGORY_GENERAL, ETHM_GENERAL_OUTPUTGROUPUPDATE, false) {}

    uint32_t flag = 0;
};
