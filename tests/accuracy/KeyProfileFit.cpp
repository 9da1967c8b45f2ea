// Fits the key scan's weights to captures of the tuning sound font: reads the lines
// `tarvix_accuracy --features FILE` writes (id, style, length, tonic, minor, 12 chroma values,
// 12 bass-line shares, then the frames: their count and for each its bass note and 12 chroma
// values), gathers each capture's KeyEvidence and prints the weights that best name each
// capture's tonic, as the arrays the key estimator holds. A softmax over the 24 keys whose scores
// are linear in the evidence read from each key's tonic, trained on the likelihood of the right
// key (MODE_WEIGHT 1, the default) or, for MODE_WEIGHT 0, of the right tonic in either mode. A
// fit on the tonic alone lets one mode's weights carry every answer and the other's fade away,
// and the relative-key decision (the opening bass) then has nothing to weigh. A second file,
// when given, is only scored: the capture set, to see how a fit carries over to clips it was
// not fitted on.
//
// usage: tarvix_key_profile_fit FEATURES [CHECK] [ITERATIONS] [DECAY] [MODE_WEIGHT]
#include "detect/KeyEvidence.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using tarvix::KeyEvidence;

namespace
{
constexpr int numFeatures = KeyEvidence::numFeatures;
// Whole clips are few beside the windows cut from them, and a fit that gives them no more
// weight trades whole clips (the common case: a loop analysed from its start) for windows.
constexpr double wholeClipWeight = 3.0;

struct Sample
{
    std::string style, length;
    int tonic = 0;
    bool minor = false;
    double weight = 1.0;
    std::array<KeyEvidence::Features, 12> byTonic{};
};

struct Model
{
    std::array<std::array<double, numFeatures>, 2> w{};
    std::array<double, 2> bias{};
};

double score(const Model& m, const Sample& s, int root, int mode)
{
    double v = m.bias[static_cast<size_t>(mode)];
    const auto& f = s.byTonic[static_cast<size_t>(root)];
    for (size_t i = 0; i < numFeatures; ++i)
        v += m.w[static_cast<size_t>(mode)][i] * f[i];
    return v;
}

int predict(const Model& m, const Sample& s)
{
    double best = -1e300;
    int root = 0;
    for (int k = 0; k < 24; ++k)
        if (const double v = score(m, s, k / 2, k % 2); v > best)
        {
            best = v;
            root = k / 2;
        }
    return root;
}

std::vector<Sample> load(const char* path)
{
    std::ifstream in(path);
    std::vector<Sample> samples;
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string id, cell;
        Sample s;
        std::getline(fields, id, '\t');
        std::getline(fields, s.style, '\t');
        std::getline(fields, s.length, '\t');
        std::getline(fields, cell, '\t');
        s.tonic = std::atoi(cell.c_str());
        std::getline(fields, cell, '\t');
        s.minor = std::atoi(cell.c_str()) != 0;
        tarvix::Chroma12 chroma{}, bass{};
        for (auto* values : {&chroma, &bass})
            for (auto& v : *values)
            {
                std::getline(fields, cell, '\t');
                v = static_cast<float>(std::atof(cell.c_str()));
            }
        std::getline(fields, cell, '\t');
        std::vector<KeyEvidence::Frame> frames(static_cast<size_t>(std::max(std::atoi(cell.c_str()), 0)));
        for (auto& f : frames)
        {
            std::getline(fields, cell, '\t');
            // A bass note's MIDI number, or a pitch class alone (files written before notes were).
            const int bass = std::atoi(cell.c_str());
            f.bass = bass < 0 ? -1 : bass % 12;
            f.bassNote = bass >= 12 ? bass : -1;
            for (auto& v : f.chroma)
            {
                std::getline(fields, cell, '\t');
                v = static_cast<float>(std::atof(cell.c_str()));
            }
        }
        s.weight = s.length == "whole clip" ? wholeClipWeight : 1.0;
        const auto evidence = KeyEvidence::gather(chroma, bass, frames);
        if (!evidence.hasChroma())
            continue;
        for (int r = 0; r < 12; ++r)
            s.byTonic[static_cast<size_t>(r)] = evidence.from(r);
        samples.push_back(s);
    }
    return samples;
}

void printRates(const Model& m, const std::vector<Sample>& samples, const char* name)
{
    std::map<std::string, std::pair<int, int>> byLength, byStyle;
    for (const auto& s : samples)
    {
        const bool right = predict(m, s) == s.tonic;
        auto& l = byLength[s.length];
        l.first += right ? 1 : 0;
        ++l.second;
        if (s.length.find("mid-progression") != std::string::npos &&
            s.length.find("4 s") == std::string::npos)
        {
            auto& st = byStyle[s.style];
            st.first += right ? 1 : 0;
            ++st.second;
        }
    }
    std::fprintf(stderr, "%s, tonic right:\n", name);
    for (const auto& [length, c] : byLength)
        std::fprintf(stderr, "  %-28s %5.1f %% of %d\n", length.c_str(), 100.0 * c.first / c.second,
                     c.second);
    std::fprintf(stderr, "  by style (mid-progression 2 bars, 4 bars, 8 s):\n");
    for (const auto& [style, c] : byStyle)
        std::fprintf(stderr, "  %-28s %5.1f %% of %d\n", style.c_str(), 100.0 * c.first / c.second, c.second);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: tarvix_key_profile_fit FEATURES [CHECK] [ITERATIONS] [DECAY] [MODE_WEIGHT]\n";
        return 2;
    }
    const auto samples = load(argv[1]);
    const auto check = argc > 2 ? load(argv[2]) : std::vector<Sample>{};
    const int iterations = argc > 3 ? std::atoi(argv[3]) : 600;
    const double decay = argc > 4 ? std::atof(argv[4]) : 1.0e-3;
    const double modeWeight = argc > 5 ? std::atof(argv[5]) : 1.0;
    if (samples.empty())
    {
        std::cerr << "no samples\n";
        return 1;
    }

    // Started from a tonic, third and fifth that differ between the modes: a start that treats
    // both modes alike would stay alike, as the loss does not tell a tonic's modes apart.
    Model m;
    m.w[0][0] = m.w[1][0] = 3.0;
    m.w[0][7] = m.w[1][7] = 2.0;
    m.w[0][4] = 2.0;
    m.w[1][3] = 2.0;

    // Adam on the whole set at once, with weight decay keeping the weights of rare evidence small.
    constexpr double rate = 0.05, beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;
    Model first, second;
    std::array<double, 24> p{};
    for (int it = 1; it <= iterations; ++it)
    {
        Model grad;
        double loss = 0.0;
        for (const auto& s : samples)
        {
            double top = -1e300;
            for (int k = 0; k < 24; ++k)
                top = std::max(top, p[static_cast<size_t>(k)] = score(m, s, k / 2, k % 2));
            double total = 0.0;
            for (auto& v : p)
                total += (v = std::exp(v - top));
            for (auto& v : p)
                v /= total;
            const auto t = static_cast<size_t>(2 * s.tonic);
            const double pRoot = p[t] + p[t + 1];
            const double pKey = p[t + (s.minor ? 1 : 0)];
            // The likelihood of the right tonic, with a share `modeWeight` of the right mode's.
            loss -= s.weight *
                    ((1.0 - modeWeight) * std::log(pRoot + 1e-300) + modeWeight * std::log(pKey + 1e-300));
            for (int k = 0; k < 24; ++k)
            {
                const auto kk = static_cast<size_t>(k);
                const bool isKey = k == static_cast<int>(t) + (s.minor ? 1 : 0);
                const double g =
                    s.weight * (p[kk] - (1.0 - modeWeight) * (k / 2 == s.tonic ? p[kk] / pRoot : 0.0) -
                                modeWeight * (isKey ? 1.0 : 0.0));
                const auto mode = static_cast<size_t>(k % 2);
                grad.bias[mode] += g;
                const auto& f = s.byTonic[static_cast<size_t>(k / 2)];
                for (size_t i = 0; i < numFeatures; ++i)
                    grad.w[mode][i] += g * f[i];
            }
        }
        double n = 0.0;
        for (const auto& s : samples)
            n += s.weight;
        const double c1 = 1.0 - std::pow(beta1, it), c2 = 1.0 - std::pow(beta2, it);
        auto step = [&](double& value, double& mean, double& square, double gradient)
        {
            mean = beta1 * mean + (1.0 - beta1) * gradient;
            square = beta2 * square + (1.0 - beta2) * gradient * gradient;
            value -= rate * (mean / c1) / (std::sqrt(square / c2) + epsilon);
        };
        for (size_t mode = 0; mode < 2; ++mode)
        {
            for (size_t i = 0; i < numFeatures; ++i)
                step(m.w[mode][i], first.w[mode][i], second.w[mode][i],
                     grad.w[mode][i] / n + decay * m.w[mode][i]);
            step(m.bias[mode], first.bias[mode], second.bias[mode], grad.bias[mode] / n);
        }
        if (it % 200 == 0)
            std::fprintf(stderr, "iteration %d: loss %.4f\n", it, loss / n);
    }
    printRates(m, samples, "fitted set");
    if (!check.empty())
        printRates(m, check, "checked set");

    // The per-mode offset only matters between the modes; printed relative to major.
    std::printf("constexpr double minorOffset = %.4f;\n", m.bias[1] - m.bias[0]);
    const char* names[2] = {"majorWeights", "minorWeights"};
    for (size_t mode = 0; mode < 2; ++mode)
    {
        std::printf("constexpr KeyEvidence::Features %s{", names[mode]);
        for (size_t i = 0; i < numFeatures; ++i)
            std::printf("%s%.3ff", i == 0 ? "" : i % 12 == 0 ? ",\n    " : ", ", m.w[mode][i]);
        std::printf("};\n");
    }
    return 0;
}
