#!/usr/bin/python3
"""Draws the figures of the docs (docs/figures/) with the built qvrand: for every distribution a
histogram of 10^6 draws against its density or probability mass (scipy.stats), and a picture of keyed
streams split among parallel workers.

    /usr/bin/python3 scripts/make_figures.py                       # every figure, into docs/figures
    /usr/bin/python3 scripts/make_figures.py --out build/figures --only normal parallel

Needs Debian's python3-numpy, python3-matplotlib and python3-scipy. The draws are reproducible (fixed
method, seed and key), so the figures change only when a sampler does.
"""
import argparse
import subprocess
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from scipy import stats  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
DRAWS = 1_000_000
METHOD = "FRY4X64"
SEED = 2026

# Each distribution of `qvrand draw`: its parameters as qvrand takes them, the same law in scipy, and
# the range shown (None: the law's own support, widened to the draws' range for bounded laws).
DISTRIBUTIONS = {
    "bernoulli": (["0.3"], stats.bernoulli(0.3), None),
    "beta": (["2", "5"], stats.beta(2, 5), None),
    "binomial": (["40", "0.3"], stats.binom(40, 0.3), None),
    "cauchy": ([], stats.cauchy(), (-10, 10)),
    "chisquare": (["4"], stats.chi2(4), (0, 20)),
    "erlang": (["3"], stats.gamma(3), (0, 14)),
    "exponential": ([], stats.expon(), (0, 8)),
    "f": (["5", "10"], stats.f(5, 10), (0, 6)),
    "gamma": (["2.5"], stats.gamma(2.5), (0, 12)),
    "geometric": (["0.2"], stats.geom(0.2), (1, 30)),
    # qvrand's N K n: population, successes in it, draws; scipy's M n N.
    "hypergeometric": (["60", "20", "15"], stats.hypergeom(60, 20, 15), None),
    "lognormal": ([], stats.lognorm(1), (0, 8)),
    # Failures before the r-th success, as scipy's nbinom(r, p).
    "negbinomial": (["0.4", "3"], stats.nbinom(3, 0.4), (0, 25)),
    "normal": ([], stats.norm(), (-4.5, 4.5)),
    "poisson": (["4"], stats.poisson(4), (0, 15)),
    "table": (["0.1", "0.2", "0.4", "0.3"], None, None),
    "t": (["3"], stats.t(3), (-7, 7)),
    "triangular": (["0.3"], stats.triang(0.3), None),
    "uniform": ([], stats.uniform(), None),
    "weibull": (["1.5", "2"], stats.weibull_min(1.5, scale=2), (0, 7)),
    # numpy's others, by numpy's names and parameters.
    "wald": (["1", "2"], stats.invgauss(0.5, scale=2), (0, 5)),
    "vonmises": (["0", "2"], stats.vonmises(2), (-np.pi, np.pi)),
    "zipf": (["2"], stats.zipf(2), (1, 15)),
    "logseries": (["0.6"], stats.logser(0.6), (1, 12)),
    "gumbel": ([], stats.gumbel_r(), (-3, 8)),
    "laplace": ([], stats.laplace(), (-6, 6)),
    "logistic": ([], stats.logistic(), (-8, 8)),
    # numpy's pareto is the Lomax (Pareto II) distribution.
    "pareto": (["3"], stats.lomax(3), (0, 4)),
    "power": (["2"], stats.powerlaw(2), None),
    "rayleigh": ([], stats.rayleigh(), (0, 4.5)),
    "noncentral_chisquare": (["3", "2"], stats.ncx2(3, 2), (0, 20)),
    "noncentral_f": (["5", "10", "2"], stats.ncf(5, 10, 2), (0, 8)),
    "numpy_hypergeometric": (["10", "15", "8"], stats.hypergeom(25, 10, 8), (0, 8)),
    "negative_binomial": (["3", "0.4"], stats.nbinom(3, 0.4), (0, 25)),
}


def qvrand_distributions(qvrand):
    """The distribution names `qvrand draw` lists, so that a new one cannot go without a figure. A name
    listed with several parameter lists counts once; distributions of vectors (a list parameter that
    ends in "...", as dirichlet's) have no density to draw and are left out."""
    listing = subprocess.run([qvrand, "draw"], capture_output=True, text=True).stderr
    names, inside = [], False
    for line in listing.splitlines():
        if line.startswith("Distributions"):
            inside = True
        elif inside and line.startswith("  "):
            fields = line.split()
            if fields[0] not in names and not (fields[-1].endswith("...") and fields[-1] != "..."):
                names.append(fields[0])
        elif inside:
            break
    if not names:
        raise SystemExit(f"make_figures: no distributions in the output of '{qvrand} draw'")
    return names


def draw(qvrand, what, *, key=None, count=DRAWS, method=METHOD, seed=SEED):
    command = [qvrand, "draw", "--method", method, "--seed", str(seed), "-n", str(count), "--binary"]
    if key is not None:
        command += ["--key", str(key)]
    result = subprocess.run(command + what, capture_output=True)
    if result.returncode != 0:
        raise SystemExit(f"make_figures: {' '.join(command + what)} failed: {result.stderr.decode().strip()}")
    values = np.frombuffer(result.stdout, dtype="<f8")
    if values.size != count:
        raise SystemExit(f"make_figures: {' '.join(command + what)} gave {values.size} values, not {count}")
    return values


def table_law(probabilities):
    masses = list(probabilities) + [max(0.0, 1 - sum(probabilities))]
    return stats.rv_discrete(values=(np.arange(1, len(masses) + 1), masses))


def plot_distribution(axes, name, parameters, law, shown, values):
    title = f"{name} {' '.join(parameters)}".strip()
    if law is None:
        law = table_law([float(p) for p in parameters])
    discrete = hasattr(law, "pmf")
    if discrete:
        low, high = shown or (int(values.min()), int(values.max()))
        support = np.arange(low, high + 1)
        counts = np.array([np.count_nonzero(values == k) for k in support]) / values.size
        axes.bar(support, counts, width=0.8, color="#9ecae1", label=f"{values.size:.0e} draws")
        axes.plot(support, law.pmf(support), "o", color="#d62728", markersize=4, label="probability")
    else:
        low, high = shown or (min(values.min(), law.support()[0]), max(values.max(), law.support()[1]))
        counts, edges = np.histogram(values, bins=120, range=(low, high))
        # Divided by every draw, not only those shown: the bars are the density of the whole sample.
        axes.stairs(counts / (values.size * np.diff(edges)), edges, fill=True, color="#9ecae1",
                    label=f"{values.size:.0e} draws")
        grid = np.linspace(low, high, 600)
        axes.plot(grid, law.pdf(grid), color="#d62728", linewidth=1.3, label="density")
    axes.set_ylim(0, 1.25 * axes.get_ylim()[1])
    axes.set_title(title, fontsize=11)
    axes.tick_params(labelsize=8)
    axes.legend(fontsize=7, frameon=False)


def distribution_figure(qvrand, name, out):
    parameters, law, shown = DISTRIBUTIONS[name]
    values = draw(qvrand, [name] + parameters)
    figure, axes = plt.subplots(figsize=(4.2, 3.0), layout="constrained")
    plot_distribution(axes, name, parameters, law, shown, values)
    axes.set_xlabel(f"qvrand draw --method {METHOD} --seed {SEED} -n 1e6 {name} {' '.join(parameters)}".strip(),
                    fontsize=6.5)
    save(figure, out / f"distribution-{name}.png")


def parallel_figure(qvrand, out):
    workers, shown, sample = 8, 40, DRAWS
    figure, (streams_axes, correlation_axes) = plt.subplots(
        1, 2, figsize=(10, 3.6), layout="constrained", gridspec_kw={"width_ratios": [2.3, 1]})
    keyed = np.array([draw(qvrand, ["uniform"], key=k, count=sample) for k in range(1, workers + 1)])

    image = streams_axes.imshow(keyed[:, :shown], aspect="auto", cmap="viridis", vmin=0, vmax=1,
                                interpolation="nearest")
    streams_axes.set_yticks(range(workers), [f"worker {k}: key {k}" for k in range(1, workers + 1)], fontsize=8)
    streams_axes.set_xlabel("draw number (first 40 uniforms of each stream)", fontsize=9)
    streams_axes.set_title(f"One seed ({METHOD}, seed {SEED}), one key per worker: independent streams",
                           fontsize=10)
    figure.colorbar(image, ax=streams_axes, label="uniform", fraction=0.04, pad=0.01)

    # Correlation times sqrt(n): for independent streams each is about standard normal.
    scaled = np.corrcoef(keyed) * np.sqrt(sample)
    np.fill_diagonal(scaled, np.nan)
    heat = correlation_axes.imshow(scaled, cmap="RdBu_r", vmin=-4, vmax=4)
    ticks = range(workers)
    correlation_axes.set_xticks(ticks, [str(k) for k in range(1, workers + 1)], fontsize=8)
    correlation_axes.set_yticks(ticks, [str(k) for k in range(1, workers + 1)], fontsize=8)
    correlation_axes.set_xlabel("key", fontsize=9)
    correlation_axes.set_ylabel("key", fontsize=9)
    correlation_axes.set_title(f"Correlation of two keys' {sample:.0e} draws, times √n\n"
                               "(independent streams: about standard normal)", fontsize=9)
    figure.colorbar(heat, ax=correlation_axes, fraction=0.046, pad=0.02)
    save(figure, out / "parallel-streams.png")


def save(figure, path):
    # No software or date stamp: the same draws give the same file.
    figure.savefig(path, dpi=110, metadata={"Software": None})
    plt.close(figure)
    print(f"wrote {path}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--qvrand", default=str(ROOT / "build" / "default" / "qvrand"))
    parser.add_argument("--out", default=str(ROOT / "docs" / "figures"))
    parser.add_argument("--only", nargs="+", metavar="FIGURE",
                        help="distribution names and/or 'parallel' (default: every figure)")
    arguments = parser.parse_args()
    if not Path(arguments.qvrand).is_file():
        raise SystemExit(f"make_figures: no qvrand at {arguments.qvrand}; build it first "
                         "(cmake --preset default && cmake --build --preset default --target qvrand)")

    listed = qvrand_distributions(arguments.qvrand)
    missing = [name for name in listed if name not in DISTRIBUTIONS]
    if missing:
        raise SystemExit(f"make_figures: no figure set up for {', '.join(missing)}")
    wanted = arguments.only or listed + ["parallel"]
    unknown = [name for name in wanted if name not in DISTRIBUTIONS and name != "parallel"]
    if unknown:
        raise SystemExit(f"make_figures: no figure named {', '.join(unknown)}")

    out = Path(arguments.out)
    out.mkdir(parents=True, exist_ok=True)
    for name in wanted:
        if name == "parallel":
            parallel_figure(arguments.qvrand, out)
        else:
            distribution_figure(arguments.qvrand, name, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
