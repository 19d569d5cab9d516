#pragma once

// What a file is, as Path::GetFileType and SysFileSystem::GetFileKind answer.
// Other subsystems store and compare these numbers, so they never change.
namespace FileKind {

inline constexpr int kNone = 0; // missing, or not recognised
inline constexpr int kJpeg = 1;
inline constexpr int kBmp = 2;
inline constexpr int kGif = 3;
inline constexpr int kPng = 4;
inline constexpr int kAvi = 5;
inline constexpr int kQuickTime = 6;
inline constexpr int kMpeg = 7;
inline constexpr int kWindowsMedia = 8;
inline constexpr int kCamera = 9;
inline constexpr int kFlash = 10;
inline constexpr int kDirectory = 11;
inline constexpr int kObject3D = 12;
inline constexpr int kComposition = 13;
inline constexpr int kNetworkStream = 14;
inline constexpr int kMp3 = 15;
inline constexpr int kFlac = 16;
inline constexpr int kWav = 17;
inline constexpr int kAiff = 18;
inline constexpr int kApe = 19;
inline constexpr int kWma = 20;
inline constexpr int kOgg = 21;

} // namespace FileKind

// What lies at a name: shared by the file system and the resource archive.
namespace EntryType {

inline constexpr int kFile = 0;
inline constexpr int kDirectory = 1;
inline constexpr int kMissing = 2;

} // namespace EntryType
