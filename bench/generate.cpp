// Writes synthetic playlist archives for the benchmark, the same bytes for the same seed.
//
//     generate OUTDIR [SEED]
//
// OUTDIR/small     20 album folders of 50 files, one playlist each
// OUTDIR/medium    40 group folders of 50 album folders (2,000 folders, 100,000 files), one
//                  playlist of about 50 entries per album: M3U, QPX without blocks, QPX with
//                  a block for every entry (offsets, lengths, types, TS-links), QPX with
//                  blocks for half of them; a few entries name a file of a sibling album
// OUTDIR/wide/all  one folder of 100,000 files; 10 playlists in it name 500 of them
// OUTDIR/wide/far  one playlist naming 500 files of wide/all from outside
// OUTDIR/huge/million   an M3U of 1,000,000 entries over a folder of 10,000 files
// OUTDIR/huge/longline  a QPX playlist holding one line of 300,000,000 bytes
// OUTDIR/neighbours  12 genre folders of 8 artists with 3 albums of 40 files (288 album
//                  folders, 11,520 files); playlists at every level name files in sibling and
//                  cousin folders ('..\\Artist\\Album\\tune.pt3') that the walk reaches later or
//                  has left: a "best of" at the top, one per genre, one per artist, one per album
// OUTDIR/stars     a few files named by long runs of one letter and a playlist naming them,
//                  for a target whose mask has many stars ('*a*a*a*a*.m3u'): every name of
//                  the folder is matched against it
//
// OUTDIR/errors    400 album folders of 48 files, one playlist each, as in medium; every second
//                  playlist has several broken entries (names with a letter dropped, and in
//                  QPX playlists an unknown keyword and an offset past the file's end), for
//                  comparing every-error mode ("/e") with keep-going mode ("/a")
// OUTDIR/nearmiss  one folder of 20,000 music files and an M3U of 20,000 entries, each one or
//                  two typing mistakes from a name of the folder (a letter dropped, added,
//                  replaced, or two neighbours swapped), so that in every-error mode every entry
//                  is missing and asks for the names close to it
// OUTDIR/share     4 group folders of 50 album folders (200 folders, 10,000 files, 200
//                  playlists), as in medium: the set run.sh serves through a slow share
//
// Every playlist of the other sets passes the checker. Music files are sparse: only their sizes matter.
// OUTDIR/manifest lists, per set, the folder or target to check, the switch, and the number of
// playlists and entries, for the benchmark script.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// splitmix64: the same sequence on every compiler and library, unlike std's distributions.
uint64_t RandomState = 0;

uint64_t NextRandom() {
    uint64_t z = (RandomState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t Below(uint64_t bound) {
    return NextRandom() % bound;
}

const char* const Words[] = {
    "Space", "Flight", "Night",  "Drive", "Crystal", "Dance",  "Lazy",   "Song",   "Tetris", "Ring",
    "Tone",  "Old",    "School", "Intro", "Magic",   "Forest", "Dream",  "Cosmic", "Pulse",  "Echo",
    "Robot", "Sunset", "River",  "Storm", "Pixel",   "Ninja",  "Castle", "Dragon", "Winter", "Summer",
    "Fire",  "Ice",    "Moon",   "Star",  "Galaxy",  "Tango",  "Boogie", "Funk",   "Jazz",   "Blues",
};
const size_t WordCount = sizeof Words / sizeof Words[0];
const char* const Cyrillic[] = {"Мелодия", "Весна", "Дорога", "Звезда", "Танец"};

struct TExtension {
    const char* Text;
    int Weight;
};
// Mostly tracker modules; .ay and .ym are exempt from the size rule; .fxm has its allowance.
const TExtension Extensions[] = {
    {".pt3", 30}, {".PT3", 6}, {".stc", 8}, {".pt2", 6}, {".ay", 8},  {".AY", 2},
    {".ym", 6},   {".psg", 5}, {".asc", 4}, {".sqt", 4}, {".fxm", 4}, {".vtx", 3},
    {".stp", 2},  {".gtr", 2}, {".psc", 2}, {".ftc", 2}, {".mp3", 2}, {".mod", 2},
};

const char* PickExtension() {
    int total = 0;
    for (const TExtension& e : Extensions) total += e.Weight;
    int pick = static_cast<int>(Below(static_cast<uint64_t>(total)));
    for (const TExtension& e : Extensions) {
        if (pick < e.Weight) return e.Text;
        pick -= e.Weight;
    }
    return ".pt3";
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsExempt(const std::string& extension) {
    std::string lower = Lower(extension);
    return lower == ".ay" || lower == ".ym";
}

struct TMusic {
    std::string Name;
    int64_t Size;
    bool Ascii;
};

// A unique name in its folder: `serial` makes it so.
TMusic MakeMusic(size_t serial, bool mayBeCyrillic) {
    TMusic music;
    music.Ascii = !(mayBeCyrillic && Below(10) == 0);
    std::string stem = music.Ascii
                           ? std::string(Words[Below(WordCount)]) + (Below(2) ? "_" : " ") + Words[Below(WordCount)]
                           : std::string(Cyrillic[Below(5)]);
    switch (Below(3)) {
    case 0: stem = Lower(stem); break;
    case 1: break;
    default: stem += " (remix)"; break;
    }
    music.Name = stem + "_" + std::to_string(serial) + PickExtension();
    music.Size = 100 + static_cast<int64_t>(Below(65000));
    return music;
}

void Fail(const std::string& what) {
    std::cerr << "generate: " << what << "\n";
    std::exit(1);
}

void WriteSparse(const fs::path& path, int64_t size) {
    {
        std::ofstream create(path, std::ios::binary | std::ios::trunc);
        if (!create) Fail("cannot write " + path.string());
    }
    fs::resize_file(path, static_cast<uintmax_t>(size));
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) Fail("cannot write " + path.string());
}

const char QpxHeader[] = "ZX Spectrum Sound Chip Emulator Play List File v1.";

enum TPlaylistKind { PkM3u, PkQpxPlain, PkQpxBlocks, PkQpxMixed };

struct TEntry {
    std::string Name;  // as the playlist writes it
    TMusic Music;
};

// A parameter block for one entry that the checker accepts.
std::string BlockFor(const TMusic& music, const std::string& eol) {
    std::string extension = music.Name.substr(music.Name.rfind('.'));
    bool fxm = Lower(extension) == ".fxm";
    int64_t size = music.Size;
    std::string block = "<" + eol;
    auto line = [&](const std::string& text) { block += text + eol; };
    switch (Below(5)) {
    case 0:  // names only: the defaults satisfy the size rule
        line("Name=" + std::string(Words[Below(WordCount)]));
        line("Author=" + std::string(Words[Below(WordCount)]) + " " + Words[Below(WordCount)]);
        break;
    case 1: {  // an offset and the length that fits it
        int64_t offset = static_cast<int64_t>(Below(static_cast<uint64_t>(size / 2)));
        line("Offset=" + std::to_string(offset));
        line("Length=" + std::to_string(size - offset - (fxm ? 6 : 0)));
        line("Time=" + std::to_string(1000 + Below(9000)));
        break;
    }
    case 2:  // a type code; the size rule still holds with the defaults
        line(IsExempt(extension) ? "Type=AY" : "Type=PT3");
        line("Loop=$" + std::to_string(Below(9)) + "00");
        break;
    case 3:  // exempt types may give any offset
        if (IsExempt(extension)) {
            line("ChipType=YM");
            line("Offset=16");
        } else {
            line("Channels=Stereo");
            line("Offset=0");
        }
        break;
    default: {  // a TS-link: two stretches and a 16-byte trailer
        int64_t first = (size - 16) / 2;
        line("Length=" + std::to_string(first));
        block += ">" + eol + "<" + eol;
        line("Offset=" + std::to_string(first));
        line("Length=" + std::to_string(size - first - 16));
        break;
    }
    }
    block += ">" + eol;
    return block;
}

std::string PlaylistText(TPlaylistKind kind, const std::vector<TEntry>& entries) {
    std::string eol = kind == PkM3u ? "\r\n" : "\n";
    std::string text;
    if (kind == PkQpxPlain || kind == PkQpxBlocks) text = std::string(QpxHeader) + "6" + eol;
    if (kind == PkQpxMixed) text = std::string(QpxHeader) + "5" + eol;
    if (kind == PkQpxBlocks)
        text += "<" + eol + "ChipType=AY" + eol + "Channels=Stereo" + eol + "ChannelsAllocation=ABC" + eol +
                "ChipFrequency=1773400" + eol + "PlayerFrequency=50" + eol + ">" + eol;
    for (const TEntry& entry : entries) {
        text += entry.Name + eol;
        bool block = kind == PkQpxBlocks || (kind == PkQpxMixed && Below(2) == 0);
        if (block) text += BlockFor(entry.Music, eol);
    }
    return text;
}

const char* PlaylistName(TPlaylistKind kind) {
    return kind == PkM3u ? "playlist.m3u" : kind == PkQpxMixed ? "Playlist.QPX" : "playlist.qpx";
}

struct TSetCount {
    size_t Playlists = 0;
    size_t Entries = 0;
};

std::string TwoDigits(size_t n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Groups of album folders; each album holds its music, a text file and one playlist.
TSetCount WriteAlbums(const fs::path& root, size_t groups, size_t albums) {
    const size_t MusicPerAlbum = 48;
    TSetCount count;
    for (size_t g = 0; g < groups; ++g) {
        fs::path group = root / ("Group " + TwoDigits(g + 1));
        std::vector<TMusic> previous;
        std::string previousName;
        for (size_t a = 0; a < albums; ++a) {
            std::string albumName = std::string(Words[Below(WordCount)]) + " " + TwoDigits(a + 1);
            fs::path album = group / albumName;
            fs::create_directories(album);
            TPlaylistKind kind = static_cast<TPlaylistKind>(a % 4);
            bool utf8 = kind == PkQpxPlain || kind == PkQpxBlocks;
            std::vector<TMusic> music;
            for (size_t m = 0; m < MusicPerAlbum; ++m) {
                music.push_back(MakeMusic(m, utf8));
                WriteSparse(album / music.back().Name, music.back().Size);
            }
            WriteText(album / "info.txt", "Album " + albumName + "\n");
            std::vector<TEntry> entries;
            for (const TMusic& m : music) entries.push_back({m.Name, m});
            for (size_t s = 0; s < 3 && !previous.empty(); ++s) {
                const TMusic& m = previous[Below(previous.size())];
                if (m.Ascii) entries.push_back({"..\\" + previousName + "\\" + m.Name, m});
            }
            WriteText(album / PlaylistName(kind), PlaylistText(kind, entries));
            count.Playlists += 1;
            count.Entries += entries.size();
            previous = music;
            previousName = albumName;
        }
    }
    return count;
}

// Distinct indices below `bound`, in random order.
std::vector<size_t> Sample(size_t bound, size_t count) {
    std::vector<size_t> all(bound);
    for (size_t i = 0; i < bound; ++i) all[i] = i;
    for (size_t i = 0; i < count; ++i) std::swap(all[i], all[i + Below(bound - i)]);
    all.resize(count);
    return all;
}

void WriteWide(const fs::path& root, TSetCount& wide, TSetCount& far) {
    const size_t Files = 100000, Playlists = 10, PerPlaylist = 50;
    fs::path all = root / "all";
    fs::create_directories(all);
    std::vector<TMusic> music;
    for (size_t m = 0; m < Files - Playlists; ++m) {
        music.push_back(MakeMusic(m, false));
        WriteSparse(all / music.back().Name, music.back().Size);
    }
    std::vector<size_t> named = Sample(music.size(), Playlists * PerPlaylist);
    for (size_t p = 0; p < Playlists; ++p) {
        TPlaylistKind kind = static_cast<TPlaylistKind>(p % 4);
        std::vector<TEntry> entries;
        for (size_t e = 0; e < PerPlaylist; ++e) {
            const TMusic& m = music[named[p * PerPlaylist + e]];
            entries.push_back({m.Name, m});
        }
        std::string name = "list " + TwoDigits(p) + (kind == PkM3u ? ".m3u" : ".qpx");
        WriteText(all / name, PlaylistText(kind, entries));
        wide.Playlists += 1;
        wide.Entries += entries.size();
    }
    fs::create_directories(root / "far");
    std::vector<TEntry> entries;
    for (size_t i : Sample(music.size(), Playlists * PerPlaylist))
        entries.push_back({"..\\all\\" + music[i].Name, music[i]});
    WriteText(root / "far" / "far.m3u", PlaylistText(PkM3u, entries));
    far.Playlists = 1;
    far.Entries = entries.size();
}

TSetCount WriteMillion(const fs::path& root) {
    const size_t Files = 10000, Entries = 1000000;
    fs::path tunes = root / "tunes";
    fs::create_directories(tunes);
    std::vector<TMusic> music;
    for (size_t m = 0; m < Files; ++m) {
        music.push_back(MakeMusic(m, false));
        WriteSparse(tunes / music.back().Name, music.back().Size);
    }
    std::ofstream out(root / "million.m3u", std::ios::binary | std::ios::trunc);
    for (size_t e = 0; e < Entries; ++e) out << "tunes\\" << music[Below(Files)].Name << "\r\n";
    if (!out) Fail("cannot write the million-entry playlist");
    return TSetCount{1, Entries};
}

TSetCount WriteLongLine(const fs::path& root) {
    const size_t LineBytes = 300000000;
    fs::create_directories(root);
    WriteSparse(root / "tune.pt3", 1000);
    std::ofstream out(root / "long.qpx", std::ios::binary | std::ios::trunc);
    out << QpxHeader << "6\ntune.pt3\n<\nName=";
    std::string chunk(1 << 20, ' ');
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>('a' + Below(26));
    for (size_t written = 5; written < LineBytes; written += chunk.size())
        out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), LineBytes - written)));
    out << "\n>\ntune.pt3\n";
    if (!out) Fail("cannot write the long-line playlist");
    return TSetCount{1, 2};
}

// A mask matcher that retries every star at every place needs time growing with the name's
// length to the power of the stars; 120 letters keep that to seconds, not hours.
TSetCount WriteStars(const fs::path& root) {
    const size_t Letters = 120;
    fs::create_directories(root);
    const std::vector<std::string> music = {std::string(Letters, 'a') + ".pt3", std::string(Letters - 10, 'a') + ".ay",
                                            std::string(Letters - 20, 'A') + ".stc"};
    std::string playlist;
    for (const std::string& name : music) {
        WriteSparse(root / name, 1000);
        playlist += name + "\r\n";
    }
    WriteText(root / std::string(Letters, 'a'), "no extension\n");
    WriteText(root / (std::string(Letters, 'a') + ".m3u"), playlist);
    return TSetCount{1, music.size()};
}

// Albums whose every second playlist is broken in several places.
TSetCount WriteErrors(const fs::path& root) {
    const size_t Albums = 400, MusicPerAlbum = 48, MissingPerPlaylist = 6;
    TSetCount count;
    for (size_t a = 0; a < Albums; ++a) {
        fs::path album = root / ("Album " + TwoDigits(a + 1));
        fs::create_directories(album);
        TPlaylistKind kind = static_cast<TPlaylistKind>(a % 4);
        std::vector<TMusic> music;
        for (size_t m = 0; m < MusicPerAlbum; ++m) {
            music.push_back(MakeMusic(m, false));
            WriteSparse(album / music.back().Name, music.back().Size);
        }
        std::vector<TEntry> entries;
        for (const TMusic& m : music) entries.push_back({m.Name, m});
        bool broken = a % 2 == 1;
        if (broken)
            for (size_t i : Sample(entries.size(), MissingPerPlaylist)) entries[i].Name.erase(0, 1);
        std::string text = PlaylistText(kind, entries);
        if (broken && kind != PkM3u) {
            const TMusic& last = music[Below(music.size())];
            text += last.Name + "\n<\nVolume=3\nOffset=" + std::to_string(last.Size + 1) + "\n>\n";
            entries.push_back({last.Name, last});
        }
        WriteText(album / PlaylistName(kind), text);
        count.Playlists += 1;
        count.Entries += entries.size();
    }
    return count;
}

// One typing mistake in the stem of `name` (before its extension): a letter or digit dropped,
// added or replaced, or two neighbours swapped.
std::string Mistyped(const std::string& name) {
    const char Typed[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    size_t stem = name.rfind('.');
    size_t at = Below(stem);
    char typed = Typed[Below(sizeof Typed - 1)];
    std::string text = name;
    switch (Below(4)) {
    case 0: text.erase(at, 1); break;
    case 1: text.insert(at, 1, typed); break;
    case 2: text[at] = typed; break;
    default:
        if (at + 1 < stem) std::swap(text[at], text[at + 1]);
        else text.erase(at, 1);
        break;
    }
    return text;
}

// Entries that each miss a name of the folder by one or two mistakes; none names a file, not
// even under ASCII case folding, which the lookups of entries allow.
TSetCount WriteNearMiss(const fs::path& root) {
    const size_t Files = 20000;
    fs::create_directories(root);
    std::vector<TMusic> music;
    std::set<std::string> taken;
    for (size_t m = 0; m < Files; ++m) {
        music.push_back(MakeMusic(m, false));
        WriteSparse(root / music.back().Name, music.back().Size);
        taken.insert(Lower(music.back().Name));
    }
    std::vector<TEntry> entries;
    for (size_t i : Sample(Files, Files)) {
        std::string name;
        do {
            name = Mistyped(music[i].Name);
            if (Below(2) == 0) name = Mistyped(name);
        } while (taken.count(Lower(name)) > 0);
        entries.push_back({name, music[i]});
    }
    WriteText(root / "nearmiss.m3u", PlaylistText(PkM3u, entries));
    return TSetCount{1, entries.size()};
}

// --- neighbours: playlists naming files in the folders around them ---

struct TNeighbourAlbum {
    std::string Path;  // from the set's root, with backslashes: 'Genre 01\Artist 01\Album 01'
    std::vector<TMusic> Music;
};

// A few names of `album` as a playlist standing `up` levels below the set's root writes them.
void NameFrom(const TNeighbourAlbum& album, size_t up, size_t count, std::vector<TEntry>& entries) {
    std::string climb;
    for (size_t i = 0; i < up; ++i) climb += "..\\";
    for (size_t n = 0; n < count; ++n) {
        const TMusic& m = album.Music[Below(album.Music.size())];
        if (m.Ascii) entries.push_back({climb + album.Path + "\\" + m.Name, m});
    }
}

// Archives sorted by genre and artist, where lists gather tunes from all over: the "best of"
// at the top is walked before any folder it names, a genre's list names its artists' folders
// before the walk enters them and the other genres' too, an artist's and an album's name their
// siblings' and cousins'. Every playlist name sorts before the folders beside it.
TSetCount WriteNeighbours(const fs::path& root) {
    const size_t Genres = 12, Artists = 8, Albums = 3, MusicPerAlbum = 40;
    TSetCount count;
    std::vector<TNeighbourAlbum> albums;
    for (size_t g = 0; g < Genres; ++g)
        for (size_t a = 0; a < Artists; ++a) {
            std::string artist = "Genre " + TwoDigits(g + 1) + "\\" + Words[Below(WordCount)] + " " + TwoDigits(a + 1);
            for (size_t b = 0; b < Albums; ++b) {
                TNeighbourAlbum album;
                album.Path = artist + "\\Album " + TwoDigits(b + 1);
                std::string path = album.Path;
                for (char& c : path)
                    if (c == '\\') c = '/';
                fs::create_directories(root / path);
                for (size_t m = 0; m < MusicPerAlbum; ++m) {
                    album.Music.push_back(MakeMusic(m, false));
                    WriteSparse(root / path / album.Music.back().Name, album.Music.back().Size);
                }
                albums.push_back(album);
            }
        }
    auto write = [&](const fs::path& folder, const char* name, const std::vector<TEntry>& entries) {
        TPlaylistKind kind = static_cast<TPlaylistKind>(count.Playlists % 4);
        std::string text = PlaylistText(kind, entries);
        std::string file = std::string(name) + (kind == PkM3u ? ".m3u" : ".qpx");
        WriteText(folder / file, text);
        count.Playlists += 1;
        count.Entries += entries.size();
    };
    // The top: a few tunes of every album.
    std::vector<TEntry> best;
    for (const TNeighbourAlbum& album : albums) NameFrom(album, 0, 3, best);
    write(root, "00 Best of", best);
    const size_t PerArtist = Albums, PerGenre = Artists * Albums;
    for (size_t g = 0; g < Genres; ++g) {
        std::string genrePath = "Genre " + TwoDigits(g + 1);
        fs::path genre = root / genrePath;
        // A genre's list: its own albums, and one album of each other genre.
        std::vector<TEntry> entries;
        for (size_t i = 0; i < PerGenre; ++i) {
            const TNeighbourAlbum& album = albums[g * PerGenre + i];
            std::vector<TEntry> own;
            NameFrom(album, 0, 4, own);
            for (TEntry& e : own) e.Name = e.Name.substr(genrePath.size() + 1);
            entries.insert(entries.end(), own.begin(), own.end());
        }
        for (size_t o = 0; o < Genres; ++o)
            if (o != g) NameFrom(albums[o * PerGenre + Below(PerGenre)], 1, 4, entries);
        write(genre, "00 Genre", entries);
        for (size_t a = 0; a < Artists; ++a) {
            size_t first = g * PerGenre + a * PerArtist;
            std::string artistPath = albums[first].Path.substr(0, albums[first].Path.rfind('\\'));
            for (char& c : artistPath)
                if (c == '\\') c = '/';
            fs::path artist = root / artistPath;
            // An artist's list: each sibling artist's albums, a couple of tunes each.
            std::vector<TEntry> near;
            for (size_t s = 0; s < Artists; ++s)
                if (s != a)
                    for (size_t b = 0; b < Albums; ++b) NameFrom(albums[g * PerGenre + s * PerArtist + b], 2, 2, near);
            write(artist, "00 Artist", near);
            for (size_t b = 0; b < Albums; ++b) {
                const TNeighbourAlbum& album = albums[first + b];
                std::string albumPath = album.Path;
                for (char& c : albumPath)
                    if (c == '\\') c = '/';
                // An album's list: its own tunes, its sibling albums' and a few cousins'.
                std::vector<TEntry> list;
                for (const TMusic& m : album.Music) list.push_back({m.Name, m});
                for (size_t s = 0; s < Albums; ++s)
                    if (s != b) NameFrom(albums[first + s], 3, 3, list);
                for (size_t c = 0; c < 4; ++c) NameFrom(albums[Below(albums.size())], 3, 2, list);
                write(root / albumPath, "00 Album", list);
            }
        }
    }
    return count;
}

// --- end of neighbours ---

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: generate OUTDIR [SEED]\n";
        return 2;
    }
    fs::path out = argv[1];
    RandomState = argc == 3 ? std::stoull(argv[2]) : 1;
    if (fs::exists(out) && !fs::is_empty(out)) Fail(out.string() + " is not empty");
    fs::create_directories(out);
    std::ofstream manifest(out / "manifest");
    // set, folder to check (relative to OUTDIR), switch, playlists, entries
    auto note = [&](const char* set, const char* folder, const char* flag, const TSetCount& count) {
        manifest << set << ' ' << folder << ' ' << flag << ' ' << count.Playlists << ' ' << count.Entries << '\n';
    };
    note("small", "small", "/r", WriteAlbums(out / "small", 1, 20));
    note("medium", "medium", "/r", WriteAlbums(out / "medium", 40, 50));
    TSetCount wide, far;
    WriteWide(out / "wide", wide, far);
    note("wide", "wide/all", "-", wide);
    note("far", "wide/far", "-", far);
    note("million", "huge/million", "-", WriteMillion(out / "huge" / "million"));
    note("longline", "huge/longline", "-", WriteLongLine(out / "huge" / "longline"));
    note("neighbours", "neighbours", "/r", WriteNeighbours(out / "neighbours"));
    note("stars", "stars/*a*a*a*a*.m3u", "-", WriteStars(out / "stars"));
    note("errors", "errors", "/r", WriteErrors(out / "errors"));
    note("nearmiss", "nearmiss", "-", WriteNearMiss(out / "nearmiss"));
    // Last, so that the sets before it keep their bytes for a seed.
    note("share", "share", "/r", WriteAlbums(out / "share", 4, 50));
    if (!manifest) Fail("cannot write the manifest");
    return 0;
}
