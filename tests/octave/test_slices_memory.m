function test_slices_memory()
% Run under a limit on the address space (ulimit -v, about 490 MB) that leaves room for Octave, a
% million tiny slices' inputs and outputs and Octave's copy of them, but not for bookkeeping of
% hundreds of bytes per slice: 'Slices' keeps nothing per slice beyond the slices' own data.
  K = 1e6;
  ag = [0; 1]; cg = 0.5; hg = 1; bi = int32(1); bw = 0.5;
  cont = reshape(mod(0:2 * K - 1, 5), 2, 1, K);
  income = 3 + mod((1:K)', 7);
  [v, a, h, d] = period_solve_tiered(cont, ag, cg, int32(1), int32(1), [], int32(2), int32(1), 3.0, 0.1, ...
                                     1.03, 0.4, 0.2, 2.0, 0.5, 1.0, hg, int32(1), 0.8, 0.5, 0.3, -0.1, ...
                                     bi, bw, 'Slices', K);
  assert(isequal(size(v), [2 1 K]) && all(isfinite(v(:))));
  clear a h d;
  [w, b] = period_solve_plain(cont, ag, cg, int32(2), int32(1), income, 1.03, 2.0, 0.1, 0.5, 1.0, hg, ...
                              int32(1), 0.8, 0.5, 0.3, bi, bw, 'Slices', K);
  % Slices solved in one call are those solved alone.
  for k = [1 2 7 K]
    [v1, a1] = period_solve_plain(cont(:, :, k), ag, cg, int32(2), int32(1), income(k), 1.03, 2.0, 0.1, 0.5, ...
                                  1.0, hg, int32(1), 0.8, 0.5, 0.3, bi, bw);
    assert(isequal(w(:, :, k), v1) && isequal(b(:, :, k), a1), 'slice %d', k);
  end
  fprintf('test_slices_memory: all checks passed\n');
end
