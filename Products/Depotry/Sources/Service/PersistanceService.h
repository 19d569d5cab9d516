#pragma once

class Application;

// The user's three preferences in "settings.ini" of the per-application
// configuration folder.
class PersistanceService {
public:
    static void loadApplication(Application& application);
    // Replaces the file's content by the model's three values.
    static void persistApplication(Application& application);
};
