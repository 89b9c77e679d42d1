#pragma once
// The decoder lines of kadrex-probe: each stream goes through a decoder
// manager to a renderer that takes only decoded streams, as in the program.

#include <QString>

class TDecoderMan;
class TGrapheMan;
class TavSource;

// The managers whose candidates and filter behind the video decoder the
// decoder lines use (the private packages' when they are on); none: the
// framework's choice alone.
void SetDecoderChoices(const TDecoderMan *video, const TDecoderMan *audio);

// "  decoder: <the decoder in use>[ (private)]\n  decoders: <the whole cycle, in use first>\n"
// for a source attached to the session; the graph is left as it was found.
QString DecoderLines(TGrapheMan &session, TavSource *source, bool video);
