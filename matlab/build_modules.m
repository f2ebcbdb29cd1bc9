function build_modules(out_dir)
% BUILD_MODULES  Builds the four MEX modules with the host's own mex command, without CMake.
%
%   build_modules           writes period_solve_plain, period_solve_screen, period_solve_tiered
%                           and cohort_run into the folder mex/ beside this file, with their help
%                           files and cohort_run's front door cohort_run_inputs.m (this folder's
%                           .m files other than this one)
%   build_modules(out_dir)  writes them into out_dir (created if missing)
%
% Add the folder to the path afterwards: addpath(out_dir).
%
% Runs in GNU Octave (its mex is mkoctfile --mex, with the compiler Octave was built with) and in
% MATLAB R2018a or later with the C++ compiler chosen by "mex -setup C++": GCC or Clang on Linux,
% Xcode's Clang on macOS, MinGW-w64 or Microsoft Visual C++ on Windows. Every source of the core
% (kernels/, threads/, solvers/, simulator/, interface/) is compiled with the flags the results'
% bits depend on: C++20, no contraction of a*b + c into fused multiply-adds and no fast-math; the
% x86-64 forms for wider instruction sets get their instruction set per file and run only after
% a CPU check. A module is its gateway here (<module>_gateway.cpp), linked with the core folders
% it uses and, of interface/, the argument reader and its binders.
%
% The Octave path is tested by tests/octave/test_build_modules.m. The MATLAB path is written
% from MATLAB's mex documentation and has not been run: MATLAB is not installed where this
% library is developed.
  here = fileparts(mfilename('fullpath'));
  root = fileparts(here);
  if nargin < 1
    out_dir = fullfile(here, 'mex');
  end
  host = host_toolchain();
  obj_root = tempname();
  cleanup = onCleanup(@() remove_folder(obj_root));
  make_folder(out_dir);

  % What every module links: the kernels, the worker team and the argument reader.
  common = [compile_folder(host, root, 'kernels', kernel_sources(host, root), obj_root), ...
            compile_folder(host, root, 'threads', list_sources(root, 'threads', '*.cpp'), obj_root), ...
            compile_folder(host, root, 'interface', {'argument_reader.cpp'}, obj_root)];
  solvers = [compile_folder(host, root, 'solvers', list_sources(root, 'solvers', '*.cpp'), obj_root), ...
             compile_folder(host, root, 'interface', {'solver_binding.cpp'}, obj_root)];
  simulator = [compile_folder(host, root, 'simulator', list_sources(root, 'simulator', '*.cpp'), obj_root), ...
               compile_folder(host, root, 'interface', {'cohort_binding.cpp', 'cohort_read_extent.cpp'}, obj_root)];
  % Each module: its core objects (the three solvers share theirs, binders included).
  modules = {'period_solve_plain',  solvers;
             'period_solve_screen', solvers;
             'period_solve_tiered', solvers;
             'cohort_run',          simulator};
  for m = 1:size(modules, 1)
    module = modules{m, 1};
    sources = {fullfile(here, [module '_gateway.cpp'])};
    link_module(host, root, module, sources, [common, modules{m, 2}], out_dir);
    fprintf('build_modules: %s\n', fullfile(out_dir, [module '.' mexext()]));
  end
  copy_help_files(here, out_dir);
end

function copy_help_files(here, out_dir)
% The modules' help files, the front doors and the helpers (every .m here but this one), beside
% the modules, where help and the path find them.
  listing = dir(fullfile(here, '*.m'));
  for k = 1:numel(listing)
    if strcmp(listing(k).name, 'build_modules.m')
      continue;
    end
    [ok, message] = copyfile(fullfile(here, listing(k).name), out_dir);
    if ~ok
      error('build_modules:noCopy', 'cannot copy %s into %s: %s', listing(k).name, out_dir, message);
    end
  end
end

function host = host_toolchain()
% Which mex runs (Octave's or MATLAB's), which compiler family it drives and whether the
% processor is x86-64 (the only one with the wider-instruction-set kernels).
  host.octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
  if host.octave
    host.msvc = false;
    host.x86_64 = strncmp(computer(), 'x86_64', 6);
    host.os = 'other';
  else
    compiler = mex.getCompilerConfigurations('C++', 'Selected');
    if isempty(compiler)
      error('build_modules:noCompiler', 'no C++ compiler is selected: run "mex -setup C++" first');
    end
    host.msvc = strncmpi(compiler.ShortName, 'MSVC', 4);
    arch = computer('arch');
    host.x86_64 = any(strcmp(arch, {'glnxa64', 'win64', 'maci64'}));
    host.os = arch(1:3);
  end
  if host.msvc
    host.base_flags = '/std:c++20 /fp:precise /utf-8 /permissive-';
  else
    % Hidden by default: a module exports its gateway alone.
    host.base_flags = '-std=c++20 -ffp-contract=off -fno-fast-math -fvisibility=hidden';
    if host.x86_64
      host.base_flags = [host.base_flags ' -march=x86-64 -mtune=generic'];
    end
  end
end

function names = kernel_sources(host, root)
% The kernel library's sources; the forms for wider instruction sets only on x86-64.
  names = list_sources(root, 'kernels', '*.cpp');
  if ~host.x86_64
    names = names(cellfun(@(name) isempty(wide_form(name)), names));
  end
end

function flags = isa_flags(host, name)
% The instruction-set flags of a source: none, except for the kernels' wider forms.
  flags = '';
  form = wide_form(name);
  if ~isempty(form)
    flags = form{2 + host.msvc};
  end
end

function form = wide_form(name)
% The x86-64 kernel sources compiled for more than plain x86-64, with their flags for GCC/Clang
% and for MSVC, as the CMake build gives them (kernels/CMakeLists.txt): the FMA scalar pow form
% and the AVX2 and AVX-512 forms. MSVC has no switch for FMA alone; its scalar form calls the C
% runtime's std::fma, which is exact as well. Empty for every other source.
  table = {'isa_fma.cpp',          '-mfma',                   '';
           '_avx2.cpp',            '-mavx2 -mfma',            '/arch:AVX2';
           '_avx512.cpp',          '-mavx512f -mavx2 -mfma',  '/arch:AVX512'};
  form = {};
  for row = 1:size(table, 1)
    suffix = table{row, 1};
    if numel(name) >= numel(suffix) && strcmp(name(end - numel(suffix) + 1:end), suffix)
      form = table(row, :);
      return;
    end
  end
end

function objects = compile_folder(host, root, folder, names, obj_root)
% Compiles each named source of one folder into its own object under obj_root/<folder>.
  obj_dir = fullfile(obj_root, folder);
  make_folder(obj_dir);
  for k = 1:numel(names)
    source = fullfile(root, folder, names{k});
    flags = strtrim([host.base_flags ' ' isa_flags(host, names{k})]);
    if host.octave
      run_octave_mex(flags, {'-c', ['-I' root], source, '-o', fullfile(obj_dir, [names{k} '.o'])});
    else
      mex('-c', ['-I' root], compiler_flags(host, flags), '-outdir', obj_dir, source);
    end
  end
  % The objects of these sources only: a folder's sources may be compiled in several calls.
  objects = {};
  for k = 1:numel(names)
    [~, stem] = fileparts(names{k});
    listing = dir(fullfile(obj_dir, [stem '.*o*']));
    objects = [objects, fullfile(obj_dir, {listing.name})];
  end
end

function link_module(host, root, module, sources, objects, out_dir)
% Links one module. The gateway looks up the host's interrupt flag with dlsym, which glibc before
% 2.34 keeps in libdl.
  libraries = {};
  if isunix()
    libraries = {'-ldl'};
  end
  if host.octave
    if isunix() && ~ismac()
      % ELF: the C++ library's inline functions keep default visibility whatever the flags; a
      % version script leaves the gateway the module's only exported symbol.
      libraries{end + 1} = ['-Wl,--version-script=' fullfile(root, 'matlab', 'mex_exports.map')];
    end
    run_octave_mex(host.base_flags, [{['-I' root]}, sources, objects, libraries, ...
                                     {'-o', fullfile(out_dir, [module '.mex'])}]);
    return;
  end
  args = {'-R2018a', ['-I' root], compiler_flags(host, host.base_flags)};
  if ~host.msvc
    % MATLAB loads its own libstdc++, older than the compiler's; MinGW's runtime DLLs are not on
    % a MATLAB user's path.
    switch host.os
      case 'gln', args{end + 1} = 'LDFLAGS=$LDFLAGS -static-libstdc++ -static-libgcc -pthread';
      case 'win', args{end + 1} = 'LDFLAGS=$LDFLAGS -static';
    end
  end
  mex(args{:}, sources{:}, objects{:}, libraries{:}, '-output', module, '-outdir', out_dir);
end

function arg = compiler_flags(host, flags)
% MATLAB's mex takes compiler flags as a variable assignment: COMPFLAGS for MSVC, CXXFLAGS else.
  if host.msvc
    arg = ['COMPFLAGS=$COMPFLAGS ' flags];
  else
    arg = ['CXXFLAGS=$CXXFLAGS ' flags];
  end
end

function run_octave_mex(flags, args)
% Octave's mkoctfile takes no -std or -m options; it reads extra compiler flags from CXXFLAGS.
  saved = getenv('CXXFLAGS');
  restore = onCleanup(@() setenv('CXXFLAGS', saved));
  setenv('CXXFLAGS', strtrim([mkoctfile('-p', 'CXXFLAGS') ' ' flags]));
  [output, status] = mkoctfile('--mex', args{:});
  if status ~= 0
    error('build_modules:compileFailed', 'mkoctfile --mex %s failed:\n%s', strjoin(args, ' '), output);
  end
end

function names = list_sources(root, folder, pattern)
  listing = dir(fullfile(root, folder, pattern));
  names = sort({listing.name});
end

function make_folder(folder)
  if ~exist(folder, 'dir')
    [ok, message] = mkdir(folder);
    if ~ok
      error('build_modules:noFolder', 'cannot create %s: %s', folder, message);
    end
  end
end

function remove_folder(folder)
  if exist(folder, 'dir')
    if exist('OCTAVE_VERSION', 'builtin')
      confirm_recursive_rmdir(false, 'local');
    end
    rmdir(folder, 's');
  end
end
