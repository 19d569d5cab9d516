// Read by the leak checker of sanitizer builds only, in the program and its
// tests alike. The toolkit's libraries keep caches (GLib type data, the session
// bus, fonts, GTK settings) that they never free.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libcairo.so\n"
           "leak:libX11.so\n";
}
