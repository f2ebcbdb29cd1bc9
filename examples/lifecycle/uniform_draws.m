function u = uniform_draws(seed, streams, n_rows, n_cols)
% UNIFORM_DRAWS  Seeded uniform numbers in (0, 1) that are the same in MATLAB and GNU Octave.
%   u = uniform_draws(seed, streams, n_rows, n_cols) returns an n_rows x n_cols x numel(streams)
%   array; u(:, :, i) is stream streams(i). Element number c (column-major, counted from 0) of
%   stream s is a hash of (seed, s, c), so every draw matrix of the example has its own stream
%   and no sequence has to be generated in a loop.
%   The two hosts' own generators (rand with rng or rand('seed')) give different numbers; this
%   one uses only uint64 operations on values below 2^32 that are exact and alike in both:
%   bitxor, subtraction that stops at 0, division that rounds to nearest with ties away from
%   zero, products of two such values (below 2^64) and mod.
%   The hash is the 32-bit "lowbias32" integer mixer applied twice: once to the counter (shared
%   by all streams), once more after mixing in the stream.
n = n_rows * n_cols;
if n >= 2^32
  error('uniform_draws:tooMany', 'at most 2^32 - 1 draws per stream');
end
key = mix32(uint64(mod(seed, 2^32)));
stream_key = mod(uint64(mod(streams, 2^32)) * uint64(2654435769), uint64(2^32));   % times 0x9e3779b9
% One column at a time: each of the hash's passes then works on arrays that stay in the
% processor's cache instead of streaming whole draw matrices through memory.
u = zeros(n_rows, n_cols, numel(streams));
row = uint64(0:n_rows - 1)';
for col = 1:n_cols
  mixed_counter = mix32(bitxor(row + uint64(n_rows * (col - 1)), key));
  for i = 1:numel(streams)
    x = mix32(bitxor(mixed_counter, stream_key(i)));
    u(:, col, i) = (double(x) + 0.5) / 2^32;
  end
end
end

function x = mix32(x)
% lowbias32 on uint64 values below 2^32:
%   x ^= x >> 16; x *= 0x7feb352d; x ^= x >> 15; x *= 0x846ca68b; x ^= x >> 16 (modulo 2^32).
% x >> s is (x - 2^(s-1)) / 2^s: floor(x / 2^s), because the subtraction stops at 0 and the
% division rounds to nearest with ties away from zero (a few times faster than bitshift in
% Octave). The operations are written out here rather than in helper functions: the example
% hashes 4 million numbers, and each function call costs the interpreter microseconds.
x = bitxor(x, (x - uint64(2^15)) / uint64(2^16));
x = mod(x * uint64(2146121005), uint64(2^32));
x = bitxor(x, (x - uint64(2^14)) / uint64(2^15));
x = mod(x * uint64(2221713035), uint64(2^32));
x = bitxor(x, (x - uint64(2^15)) / uint64(2^16));
end
