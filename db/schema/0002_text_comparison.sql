-- Text columns declared COLLATE NOCASE now compare as the server does: without regard to
-- case beyond ASCII letters and to trailing blanks. Indexes built under the engine's own
-- NOCASE are rebuilt in that order.
REINDEX;
