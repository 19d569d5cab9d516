#pragma once

#include <mutex>
#include <string>
#include <vector>

class Camera;

// The cameras of one capture technology, in the order they were found; it
// owns them. Pointers handed out stay valid until the list is rebuilt.
class CameraEnumerator {
public:
    CameraEnumerator() = default;
    CameraEnumerator(const CameraEnumerator&) = delete;
    CameraEnumerator& operator=(const CameraEnumerator&) = delete;
    // ReleaseAll must have run: cameras still held are logged, not deleted.
    virtual ~CameraEnumerator();

    // Builds the camera list from the devices present.
    virtual bool Initialize() = 0;
    // Brings the list up to date.
    virtual bool Refresh() = 0;
    // Closes and deletes every camera.
    virtual void ReleaseAll();

    // A null camera is ignored.
    void Add(Camera* camera);
    // Exact, case-sensitive; null when none.
    Camera* FindByName(const wchar_t* name);
    Camera* GetFirst();
    // Null after the last camera, or for a camera of another list.
    Camera* GetNext(Camera* camera);
    bool IsEmpty();

private:
    std::mutex mutex_;
    std::vector<Camera*> cameras_;
};

// An enumerator that carries a list of name words.
class FilteredCameraEnumerator : public CameraEnumerator {
public:
    // Appends the capture-card words when capture cards were found, and
    // "Datapath" always; every call appends again.
    bool Initialize() override;

    const std::vector<std::wstring>& GetWords() const noexcept { return words_; }

private:
    std::vector<std::wstring> words_;
};
