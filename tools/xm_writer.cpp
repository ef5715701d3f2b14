/*
 * Turns a song description into the bytes of an XM file, built in memory from front to back with
 * no seeking. write() checks the song-wide limits, then emits the header, the patterns and the
 * instruments in the order the format fixes. Its helpers append to one shared byte_sink, so the
 * order of their calls is the file layout. Breaking a checked limit throws std::invalid_argument,
 * and the caller then gets no partial file. note(), volume() and pattern::at() serve callers
 * filling in cells beforehand.
 */
#include "xm_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace xm_writer {
namespace {

class byte_sink {
public:
  void u8(unsigned value) { bytes_.push_back(std::uint8_t(value)); }
  // Low byte first, as XM is little-endian: 0x0104 goes out as 04 01. Higher bits are dropped
  // silently, so range checks belong to the callers.
  void u16(unsigned value) {
    u8(value & 0xFF);
    u8((value >> 8) & 0xFF);
  }
  void u32(std::uint32_t value) {
    u16(value & 0xFFFF);
    u16(value >> 16);
  }
  // A text field of a fixed width, padded with zeros (FastTracker pads names with spaces or
  // zeros; both are read alike).
  void text(const std::string &value, std::size_t width) {
    // Longer text is cut at the width, without a terminator, so the fields after it keep their
    // offsets.
    for (std::size_t i = 0; i < width; ++i)
      u8(i < value.size() ? std::uint8_t(value[i]) : 0);
  }
  void append(const std::vector<std::uint8_t> &more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
  }
  std::vector<std::uint8_t> &bytes() { return bytes_; }

private:
  std::vector<std::uint8_t> bytes_;
};

// A cell packed the way FastTracker 2 packs it: a flag byte naming the fields that follow, or
// all five fields plainly when every one is set.
void write_cell(byte_sink &out, const cell &c) {
  const std::uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.parameter};
  // The top bit marks a packed cell; a plain cell starts with its note, which must therefore stay
  // below 0x80. Note 49 with instrument 1 gives 83 31 01, and an empty cell is the single byte 80.
  unsigned flags = 0x80;
  for (int i = 0; i < 5; ++i)
    if (fields[i])
      flags |= 1u << i;
  if (flags == 0x9F) {
    for (std::uint8_t field : fields)
      out.u8(field);
    return;
  }
  out.u8(flags);
  for (int i = 0; i < 5; ++i)
    if (fields[i])
      out.u8(fields[i]);
}

void write_pattern(byte_sink &out, const pattern &p) {
  // Packed into its own sink first, because the packed size has to be written ahead of the data.
  byte_sink data;
  for (const cell &c : p.cells)
    write_cell(data, c);
  if (p.rows < 1 || p.rows > 256)
    throw std::invalid_argument("a pattern has 1 to 256 rows");
  if (data.bytes().size() > 0xFFFF)
    throw std::invalid_argument("a pattern packs to more than 65535 bytes");
  out.u32(9); // header length
  out.u8(0);  // packing type
  out.u16(unsigned(p.rows));
  out.u16(unsigned(data.bytes().size()));
  out.append(data.bytes());
}

void write_envelope_points(byte_sink &out, const envelope &e) {
  if (e.points.size() > 12)
    throw std::invalid_argument("an envelope has at most 12 points");
  // All 12 slots are written whatever the count, 48 bytes in all; the real count goes out
  // separately.
  for (std::size_t i = 0; i < 12; ++i) {
    envelope_point point = i < e.points.size() ? e.points[i] : envelope_point();
    out.u16(point.tick);
    out.u16(point.value);
  }
}

unsigned envelope_type(const envelope &e) {
  if (e.points.empty())
    return 0;
  // Bit 0 switches the envelope on, bit 1 the sustain point, bit 2 the loop. Since -1 indices are
  // stored as 0, these bits alone tell "none" from point 0.
  unsigned type = 1;
  if (e.sustain >= 0)
    type |= 2;
  if (e.loop_start >= 0)
    type |= 4;
  return type;
}

void write_instrument(byte_sink &out, const instrument &ins) {
  // Counts its own four bytes: 4 + 22 + 1 + 2 = 29 without samples, and 234 more for the fields up
  // to the reserved ones. Adding or removing a field means changing it.
  const std::uint32_t header_size = ins.samples.empty() ? 29 : 263;
  out.u32(header_size);
  out.text(ins.name, 22);
  out.u8(0);
  out.u16(unsigned(ins.samples.size()));
  if (ins.samples.empty())
    return;
  out.u32(40); // sample header size
  for (int key = 0; key < 96; ++key)
    out.u8(0); // every key plays the first sample
  write_envelope_points(out, ins.volume_envelope);
  write_envelope_points(out, ins.panning_envelope);
  out.u8(unsigned(ins.volume_envelope.points.size()));
  out.u8(unsigned(ins.panning_envelope.points.size()));
  for (const envelope *e : {&ins.volume_envelope, &ins.panning_envelope}) {
    out.u8(unsigned(std::max(e->sustain, 0)));
    out.u8(unsigned(std::max(e->loop_start, 0)));
    out.u8(unsigned(std::max(e->loop_end, 0)));
  }
  out.u8(envelope_type(ins.volume_envelope));
  out.u8(envelope_type(ins.panning_envelope));
  out.u8(ins.vibrato_type);
  out.u8(ins.vibrato_sweep);
  out.u8(ins.vibrato_depth);
  out.u8(ins.vibrato_rate);
  out.u16(ins.fadeout);
  out.text("", 22); // reserved

  // All sample headers come before any sample data, hence two loops over the same list.
  for (const sample &s : ins.samples) {
    const std::uint32_t width = s.eight_bit ? 1 : 2; // bytes per sample
    out.u32(std::uint32_t(s.data.size()) * width);
    // Lengths and loop points are stored in bytes, so a 16-bit loop start of 100 is written as
    // 200.
    out.u32(s.loop_start * width);
    out.u32(s.loop == sample::no_loop ? 0 : s.loop_length * width);
    out.u8(s.volume);
    out.u8(std::uint8_t(s.finetune));
    out.u8(unsigned(s.loop) | (s.eight_bit ? 0 : 0x10));
    out.u8(s.panning);
    out.u8(std::uint8_t(s.relative_note));
    out.u8(0);
    out.text(s.name, 22);
  }
  // Sample data as differences from the previous value, which packs better and is what the
  // format stores.
  for (const sample &s : ins.samples) {
    // Each sample's differences start again from 0. They wrap: 30000 followed by -30000 stores
    // 5536, which a 16-bit sum brings back to -30000.
    int previous = 0;
    for (std::int16_t value : s.data) {
      if (s.eight_bit) {
        int top = value >> 8;
        out.u8(unsigned(top - previous) & 0xFF);
        // Keeps the reduced value, not the original, so rounding errors don't add up over the
        // sample.
        previous = top;
      } else {
        out.u16(unsigned(value - previous) & 0xFFFF);
        previous = value;
      }
    }
  }
}

} // namespace

std::uint8_t note(const char *name) {
  static const char *const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                        "F#", "G-", "G#", "A-", "A#", "B-"};
  if (!name || std::strlen(name) != 3 || name[2] < '0' || name[2] > '7')
    throw std::invalid_argument(std::string("not a note: ") + (name ? name : "(null)"));
  // "C-4" gives 1 + 4 * 12 + 0 = 49, and the highest name, "B-7", gives 96, just below key_off.
  for (int i = 0; i < 12; ++i)
    if (name[0] == names[i][0] && name[1] == names[i][1])
      return std::uint8_t(1 + (name[2] - '0') * 12 + i);
  throw std::invalid_argument(std::string("not a note: ") + name);
}

// Level 0 becomes 0x10, which stays distinct from the empty column's 0.
std::uint8_t volume(int level) { return std::uint8_t(0x10 + std::clamp(level, 0, 64)); }

pattern::pattern(int row_count, int channel_count)
    : rows(row_count), channels(channel_count), cells(std::size_t(row_count * channel_count)) {}

// The bounds check covers the whole grid, not one row, so channel must be below channels: with 4
// channels, (0, 4) is the cell (1, 0).
cell &pattern::at(int row, int channel) { return cells.at(std::size_t(row * channels + channel)); }

const cell &pattern::at(int row, int channel) const {
  return cells.at(std::size_t(row * channels + channel));
}

std::vector<std::uint8_t> write(const module &song) {
  if (song.orders.empty() || song.orders.size() > 256)
    throw std::invalid_argument("a song has 1 to 256 orders");
  if (song.channels < 1 || song.channels > 32)
    throw std::invalid_argument("a song has 1 to 32 channels");
  // Packed cells carry no channel number; a reader counts them off by the header's channel count,
  // so a different width would shift every later cell.
  for (const pattern &p : song.patterns)
    if (p.channels != song.channels)
      throw std::invalid_argument("a pattern's channel count differs from the song's");

  byte_sink out;
  out.text("Extended Module: ", 17);
  out.text(song.name, 20);
  out.u8(0x1A);
  out.text(song.tracker, 20);
  out.u16(0x0104);
  // 4 for this field, 16 for the eight 16-bit fields and 256 for the order table, which is always
  // written in full.
  out.u32(276); // header size from this field on
  out.u16(unsigned(song.orders.size()));
  out.u16(unsigned(song.restart_position));
  out.u16(unsigned(song.channels));
  out.u16(unsigned(song.patterns.size()));
  out.u16(unsigned(song.instruments.size()));
  out.u16(song.linear_frequencies ? 1 : 0);
  out.u16(unsigned(song.speed));
  out.u16(unsigned(song.tempo));
  for (std::size_t i = 0; i < 256; ++i)
    out.u8(i < song.orders.size() ? song.orders[i] : 0);
  for (const pattern &p : song.patterns)
    write_pattern(out, p);
  for (const instrument &ins : song.instruments)
    write_instrument(out, ins);
  // bytes() returns a reference, so without the move the whole file would be copied.
  return std::move(out.bytes());
}

} // namespace xm_writer
