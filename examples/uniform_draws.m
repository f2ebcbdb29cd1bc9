function u = uniform_draws(seed, stream, n_rows, n_cols)
% UNIFORM_DRAWS  Seeded uniform numbers in (0, 1) that are the same in MATLAB and GNU Octave.
%   u = uniform_draws(seed, stream, n_rows, n_cols) returns an n_rows x n_cols matrix. Element
%   number c (column-major, counted from 0) of stream s is a hash of (seed, s, c), so every draw
%   matrix of the example has its own stream and no sequence has to be generated in a loop.
%   The two hosts' own generators (rand with rng or rand('seed')) give different numbers; this
%   one uses only exact integer arithmetic in doubles and therefore gives the same bits in both.
%   The hash is the 32-bit "lowbias32" integer mixer applied twice.
n = n_rows * n_cols;
if n >= 2^32
  error('uniform_draws:tooMany', 'at most 2^32 - 1 draws per stream');
end
counter = reshape(0:n - 1, n_rows, n_cols);
key = mix32(mod(seed, 2^32));
stream_key = mulmod32(mod(stream, 2^32), 2654435769);   % stream times 0x9e3779b9 (mod 2^32)
x = mix32(bitxor(mix32(bitxor(counter, key)), stream_key));
u = (x + 0.5) / 2^32;
end

function x = mix32(x)
% lowbias32: x ^= x >> 16; x *= 0x7feb352d; x ^= x >> 15; x *= 0x846ca68b; x ^= x >> 16.
x = bitxor(x, floor(x / 65536));
x = mulmod32(x, 2146121005);
x = bitxor(x, floor(x / 32768));
x = mulmod32(x, 2221713035);
x = bitxor(x, floor(x / 65536));
end

function p = mulmod32(x, k)
% x * k modulo 2^32 for integers below 2^32, split so that every partial product is exact.
k_high = floor(k / 65536);
k_low = mod(k, 65536);
p = mod(x * k_low + mod(x * k_high, 65536) * 65536, 2^32);
end
