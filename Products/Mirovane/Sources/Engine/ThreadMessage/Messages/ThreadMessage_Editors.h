/*
 * Payload classes for changes made in the editors, one class per pair of category and type. Each
 * constructor fixes that pair and passes false for coalescing, so the queue delivers these
 * messages in push order instead of keeping just the newest. The sender fills the public fields
 * before the push, and a receiver tells from category and type which class it was given.
 */
#pragma once

#include <cstdint>

#include "Engine/ThreadMessage/ThreadMessage.h"
#include "Model/IDService.h"
#include "Model/QoxOutputGroup.h"

class ThreadMessage_OutputEditor_General : public ThreadMessage {
public:
    ThreadMessage_OutputEditor_General() : ThreadMessage(ETHM_CATEGORY_OUTPUTEDITOR, 0, false) {}

    Qoxuid groupId;
};

class ThreadMessage_SamplingEditor_General : public ThreadMessage {
public:
    ThreadMessage_SamplingEditor_General() : ThreadMessage(ETHM_CATEGORY_SAMPLINGEDITOR, 0, false) {}

    Qoxuid groupId;
    Qoxuid samplingSurfaceId;
    Qoxuid outputSurfaceId;
};

class ThreadMessage_SamplingEditor_ShowAllVS : public ThreadMessage {
public:
    ThreadMessage_SamplingEditor_ShowAllVS() : ThreadMessage(ETHM_CATEGORY_SAMPLINGEDITOR, 1, false) {}

    bool showAll = false;
};

class ThreadMessage_Source_General : public ThreadMessage {
public:
    ThreadMessage_Source_General() : ThreadMessage(ETHM_CATEGORY_SOURCE, 0, false) {}
};

class ThreadMessage_Canvas_General : public ThreadMessage {
public:
    /* The three notices travel as the same type 0, so a receiver has to read kind before it uses
       the other fields. */
    enum Kind : uint32_t { kResolution = 0, kRenderZonesRegenerated = 1, kSurfaceName = 2 };

    ThreadMessage_Canvas_General() : ThreadMessage(ETHM_CATEGORY_CANVAS, 0, false) {}

    uint32_t kind = kResolution;
    int32_t width = 0;
    int32_t height = 0;
};

/* Three classes share one category here, so the type is what tells a receiver which payload it
   holds; two classes with the same number could not be told apart. */
enum ETHM_GEOMCORRECTION : uint32_t {
    ETHM_GEOMCORRECTION_EDITOR = 0,
    ETHM_GEOMCORRECTION_SOFTEDGE = 1,
    ETHM_GEOMCORRECTION_PATTERN = 2,
};

class ThreadMessage_GeometricCorrectionEditor_General : public ThreadMessage {
public:
    ThreadMessage_GeometricCorrectionEditor_General()
        : ThreadMessage(ETHM_CATEGORY_GEOMCORRECTION, ETHM_GEOMCORRECTION_EDITOR, false)
    {
    }

    Qoxuid groupId;
    Qoxuid outputId;
    Qoxuid correctionId;
};

class ThreadMessage_SoftEdge_General : public ThreadMessage {
public:
    ThreadMessage_SoftEdge_General() : ThreadMessage(ETHM_CATEGORY_GEOMCORRECTION, ETHM_GEOMCORRECTION_SOFTEDGE, false) {}

    Qoxuid groupId;
};

class ThreadMessage_GeometricCorrection_Pattern : public ThreadMessage {
public:
    ThreadMessage_GeometricCorrection_Pattern()
        : ThreadMessage(ETHM_CATEGORY_GEOMCORRECTION, ETHM_GEOMCORRECTION_PATTERN, false)
    {
    }

    Qoxuid groupId;
    int32_t density = 1;
    ProceduralPattern pattern{};
    bool animation = false;
};
