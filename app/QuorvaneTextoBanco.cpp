#include "QuorvaneTextoBanco.hpp"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <regex>
#include <utility>
#include <vector>

#include "VexaBase.hpp"
#include "VexaUtil.Strings.hpp"

namespace quorvane {

using namespace vexa::platform;

namespace {

constexpr const char* kBom = "\xEF\xBB\xBF";

bool EhUtf8(std::string_view ANome) { return ANome == "UTF-8" || ANome == "UTF8"; }

// An iconv descriptor to UTF-8, closed with the object.
class TConversor {
public:
  explicit TConversor(const std::string& ADe) : FCd(::iconv_open("UTF-8", ADe.c_str())) {}
  ~TConversor() {
    if (Valido()) ::iconv_close(FCd);
  }
  TConversor(const TConversor&) = delete;
  TConversor& operator=(const TConversor&) = delete;
  bool Valido() const { return FCd != reinterpret_cast<iconv_t>(-1); }

  // ATexto converted; false, with AErro at the offset of the first byte that could not
  // be converted, when one could not (Motivo(): EILSEQ, a byte that is no character;
  // EINVAL, a character cut at the end).
  bool Converter(std::string_view ATexto, std::string& ASaida, size_t& AErro) {
    ::iconv(FCd, nullptr, nullptr, nullptr, nullptr);
    ASaida.assign(ATexto.size() * 4 + 4, '\0');
    char* entrada = const_cast<char*>(ATexto.data());
    size_t falta = ATexto.size();
    char* saida = ASaida.data();
    size_t livre = ASaida.size();
    if (::iconv(FCd, &entrada, &falta, &saida, &livre) == static_cast<size_t>(-1)) {
      FMotivo = errno;
      AErro = static_cast<size_t>(entrada - ATexto.data());
      return false;
    }
    ASaida.resize(ASaida.size() - livre);
    return true;
  }

  int Motivo() const { return FMotivo; }

private:
  iconv_t FCd;
  int FMotivo = 0;
};

std::string Hex(std::string_view ABytes) {
  std::string r;
  char b[4];
  for (unsigned char c : ABytes) {
    std::snprintf(b, sizeof b, "%02X", c);
    if (!r.empty()) r += ' ';
    r += b;
  }
  return r;
}

bool EhMaiuscula(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(A[i])) != std::toupper(static_cast<unsigned char>(B[i]))) return false;
  return true;
}

bool InicioDeNome(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ParteDeNome(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A name of the statement at [Inicio, Fim) and the depth of parentheses it is at.
struct TNome {
  size_t Inicio, Fim;
  int Profundidade;
};

// The column of a result as the origin of its values: a text the reader takes as a number
// and that is none names the column (by its table, as the user finds it) and the note.
class TOrigemColuna final : public TVexaDbOrigem {
public:
  TOrigemColuna(std::shared_ptr<const std::string> ASql, std::string AColuna, std::function<std::string()> AContexto)
      : FSql(std::move(ASql)), FColuna(std::move(AColuna)), FContexto(std::move(AContexto)) {}

  std::string ValorInvalido(const std::string& AValor, const char* AEsperado) const override {
    return MsgValorDaColuna(ColunaQualificada(*FSql, FColuna), FContexto ? FContexto() : std::string(), AValor,
                            AEsperado);
  }

private:
  std::shared_ptr<const std::string> FSql;
  std::string FColuna;
  std::function<std::string()> FContexto;
};

class TBancoComCodificacao final : public TVexaDbConnection {
public:
  TBancoComCodificacao(std::unique_ptr<TVexaDbConnection> ABanco, std::string ACodificacao,
                       std::function<std::string()> AContexto)
      : FBanco(std::move(ABanco)),
        FCodificacao(std::move(ACodificacao)),
        FConversor(FCodificacao),
        FContexto(std::move(AContexto)) {
    if (!FConversor.Valido()) throw vexa::Exception("Codificação de textos do banco de dados desconhecida: " + FCodificacao);
  }

  TVexaDbDialect Dialect() const override { return FBanco->Dialect(); }
  TVexaDbResult Query(std::string_view ASql, const TVexaDbParams& AParams) override {
    TVexaDbResult r = FBanco->Query(ASql, AParams);
    // Each value knows its column, for a reader that takes it as a number it is not (a
    // text, a real number with a fraction, an integer beyond the field): one origin per
    // column, made when the column holds a value.
    std::shared_ptr<const std::string> sql;
    std::vector<std::shared_ptr<const TVexaDbOrigem>> origens(r.Columns.size());
    for (auto& linha : r.Rows)
      for (size_t c = 0; c < linha.size() && c < r.Columns.size(); ++c) {
        if (linha[c].IsNull()) continue;
        if (linha[c].kind() == TVexaDbValue::Kind::Text)
          linha[c] = TVexaDbValue::Text(Texto(linha[c].AsString(), ASql, r.Columns[c]));
        if (!origens[c]) {
          if (!sql) sql = std::make_shared<const std::string>(ASql);
          origens[c] = std::make_shared<const TOrigemColuna>(sql, r.Columns[c], FContexto);
        }
        linha[c].SetOrigem(origens[c]);
      }
    return r;
  }
  int64_t Execute(std::string_view ASql, const TVexaDbParams& AParams) override {
    return FBanco->Execute(ASql, AParams);
  }
  void BeginTransaction() override { FBanco->BeginTransaction(); }
  void Commit() override { FBanco->Commit(); }
  void Rollback() override { FBanco->Rollback(); }

private:
  std::string Texto(const std::string& ABytes, std::string_view ASql, const std::string& AColuna) {
    const bool utf8 = EhUtf8(FCodificacao);
    const std::string_view bytes(ABytes);
    bool ascii = true;
    for (unsigned char c : bytes) ascii = ascii && c < 0x80;
    if (ascii) return ABytes;
    std::string saida;
    size_t erro = 0;
    const bool convertido = FConversor.Converter(bytes, saida, erro);
    // The column by its table and what the run says of the note: asked only for a message.
    auto coluna = [&] {
      const std::string contexto = FContexto ? FContexto() : std::string();
      return "O texto da coluna " + ColunaQualificada(ASql, AColuna) +
             (contexto.empty() ? std::string() : " (" + contexto + ")");
    };
    // Where the text stops being of the encoding, when it does.
    std::string onde;
    if (!convertido) {
      const size_t inicio = erro > 8 ? erro - 8 : 0;
      onde = "o byte " + std::to_string(erro + 1) + " (" + Hex(bytes.substr(erro, 1)) + ") não é um caractere dela (" +
             "bytes " + Hex(bytes.substr(inicio, erro - inicio + 8)) + ")";
    }
    // UTF-8 in a database said to keep a single-byte code page: converted, it would go out
    // as mojibake; some of its letters (Á, Í) are not even characters of the code page.
    if (!utf8 && vexa::IsValidUtf8(ABytes)) {
      std::string exemplo = ABytes;
      for (size_t p = 0; (p = exemplo.find(kBom, p)) != std::string::npos;) exemplo.erase(p, 3);
      throw vexa::EVexaException(
          coluna() + " está em UTF-8 (\"" + exemplo + "\"), mas a codificação de textos do banco de dados é " +
          FCodificacao +
          (convertido ? ": lido nela, ele iria como \"" + saida + "\"" : ", em que ele não pode ser lido: " + onde) +
          ". Corrija o texto no cadastro, ou, se o banco guarda os textos em UTF-8, informe Codificacao=UTF-8 em " +
          "quorvane.conf, seção [BancoDados], chave Codificacao; hoje ela é " + FCodificacao + ".");
    }
    if (convertido && (!utf8 || vexa::IsValidUtf8(saida))) {
      if (!utf8) return saida;
      // A byte-order mark (U+FEFF) marks an encoding, it is no character of the text:
      // dropped wherever a copy from another program left it.
      std::string texto(bytes);
      for (size_t p = 0; (p = texto.find(kBom, p)) != std::string::npos;) texto.erase(p, 3);
      return texto;
    }
    // The example is never the setting in force.
    throw vexa::EVexaException(
        coluna() + " não está em " + FCodificacao + ", a codificação de textos do banco de dados" +
        (onde.empty() ? std::string() : ": " + onde) + ". Corrija o texto no cadastro, ou informe a codificação em " +
        "que o banco guarda os textos em quorvane.conf, seção [BancoDados], chave Codificacao" +
        (utf8 ? " (por exemplo Codificacao=WINDOWS-1252)" : std::string()) + "; hoje ela é " + FCodificacao + ".");
  }

  std::unique_ptr<TVexaDbConnection> FBanco;
  std::string FCodificacao;
  TConversor FConversor;
  std::function<std::string()> FContexto;
};

}  // namespace

std::string ColunaQualificada(std::string_view ASql, const std::string& AColuna) {
  // The statement without its quoted texts (blanked, so that positions stay), and its names.
  std::string texto(ASql);
  std::vector<int> profundidade(texto.size(), 0);
  std::vector<TNome> nomes;
  int p = 0;
  for (size_t i = 0; i < texto.size();) {
    const char c = texto[i];
    if (c == '\'') {
      size_t j = i + 1;
      while (j < texto.size() && !(texto[j] == '\'' && (j + 1 >= texto.size() || texto[j + 1] != '\''))) j += texto[j] == '\'' ? 2 : 1;
      for (size_t k = i; k <= j && k < texto.size(); ++k) {
        texto[k] = ' ';
        profundidade[k] = p;
      }
      i = j + 1;
      continue;
    }
    if (c == '(') ++p;
    profundidade[i] = p;
    if (c == ')') p = std::max(p - 1, 0);
    if (InicioDeNome(c) && (i == 0 || !ParteDeNome(texto[i - 1]))) {
      size_t j = i;
      while (j < texto.size() && ParteDeNome(texto[j])) ++j;
      nomes.push_back({i, j, profundidade[i]});
      for (size_t k = i; k < j; ++k) profundidade[k] = p;
      i = j;
      continue;
    }
    ++i;
  }
  auto nome = [&](const TNome& n) { return std::string_view(texto).substr(n.Inicio, n.Fim - n.Inicio); };

  // The select list: from the first SELECT to its FROM, outside parentheses.
  size_t selecao = nomes.size(), de = nomes.size();
  for (size_t i = 0; i < nomes.size(); ++i) {
    if (nomes[i].Profundidade != 0) continue;
    if (selecao == nomes.size() && EhMaiuscula(nome(nomes[i]), "SELECT")) selecao = i;
    else if (selecao != nomes.size() && EhMaiuscula(nome(nomes[i]), "FROM")) {
      de = i;
      break;
    }
  }
  if (selecao == nomes.size() || de == nomes.size()) return AColuna;
  size_t inicio = nomes[selecao].Fim;
  for (size_t i = selecao + 1; i < de && (EhMaiuscula(nome(nomes[i]), "TOP") || EhMaiuscula(nome(nomes[i]), "DISTINCT"));
       ++i) {
    inicio = nomes[i].Fim;
    // TOP's count
    while (inicio < texto.size() && (std::isspace(static_cast<unsigned char>(texto[inicio])) ||
                                     std::isdigit(static_cast<unsigned char>(texto[inicio]))))
      ++inicio;
  }
  const size_t fim = nomes[de].Inicio;

  // The tables and their aliases: "FROM T A", "JOIN T A", "JOIN T AS A", "FROM T".
  static const std::regex kTabela("\\b(FROM|JOIN)\\s+([A-Za-z_][A-Za-z0-9_]*)(\\s+(AS\\s+)?([A-Za-z_][A-Za-z0-9_]*))?",
                                  std::regex::icase);
  static const char* const kPalavras[] = {"WHERE", "JOIN",  "INNER", "LEFT", "RIGHT", "FULL",  "CROSS", "OUTER",
                                          "ON",    "GROUP", "ORDER", "LIMIT", "UNION", "HAVING", "WITH"};
  std::vector<std::pair<std::string, std::string>> apelidos;  // alias -> table
  int tabelasNoTopo = 0;
  std::string tabelaUnica;
  for (auto it = std::sregex_iterator(texto.begin(), texto.end(), kTabela); it != std::sregex_iterator(); ++it) {
    const std::string tabela = (*it)[2];
    apelidos.emplace_back(tabela, tabela);
    if (profundidade[static_cast<size_t>(it->position(0))] == 0) {
      ++tabelasNoTopo;
      tabelaUnica = tabela;
    }
    if (!(*it)[5].matched) continue;
    const std::string apelido = (*it)[5];
    bool palavra = false;
    for (const char* k : kPalavras) palavra = palavra || EhMaiuscula(apelido, k);
    if (!palavra) apelidos.emplace_back(apelido, tabela);
  }
  auto tabelaDe = [&](const std::string& AApelido) {
    for (const auto& [apelido, tabela] : apelidos)
      if (EhMaiuscula(apelido, AApelido)) return tabela;
    return std::string();
  };

  // "SELECT *" of one table: every column is that table's.
  const std::string_view lista = std::string_view(texto).substr(inicio, fim - inicio);
  const size_t estrela = lista.find_first_not_of(" \t\r\n");
  if (estrela != std::string_view::npos && lista[estrela] == '*' &&
      lista.find_first_not_of(" \t\r\n", estrela + 1) == std::string_view::npos)
    return tabelasNoTopo == 1 ? tabelaUnica + "." + AColuna : AColuna;

  // Each expression of the list, with the name it gives its column.
  size_t ini = inicio;
  for (size_t i = inicio; i <= fim; ++i) {
    if (i < fim && !(texto[i] == ',' && profundidade[i] == 0)) continue;
    const std::string_view expressao = std::string_view(texto).substr(ini, i - ini);
    const size_t base = ini;
    ini = i + 1;
    std::vector<TNome> proprios;
    for (const TNome& n : nomes)
      if (n.Inicio >= base && n.Fim <= base + expressao.size()) proprios.push_back(n);
    if (proprios.empty()) continue;
    // "... AS name" at its end, or a plain column ("N.NOME", "NOME").
    const TNome& ultimo = proprios.back();
    std::string_view resto = std::string_view(texto).substr(ultimo.Fim, base + expressao.size() - ultimo.Fim);
    if (resto.find_first_not_of(" \t\r\n") != std::string_view::npos) continue;
    const bool comoNome = proprios.size() >= 2 && proprios[proprios.size() - 2].Profundidade == ultimo.Profundidade &&
                          EhMaiuscula(nome(proprios[proprios.size() - 2]), "AS");
    if (!EhMaiuscula(nome(ultimo), AColuna)) continue;
    // The columns it reads: "alias.column" of a known table.
    std::string r;
    static const std::regex kReferencia("([A-Za-z_][A-Za-z0-9_]*)\\s*\\.\\s*([A-Za-z_][A-Za-z0-9_]*)");
    const std::string e(expressao);
    for (auto it = std::sregex_iterator(e.begin(), e.end(), kReferencia); it != std::sregex_iterator(); ++it) {
      const std::string tabela = tabelaDe((*it)[1]);
      if (tabela.empty()) continue;
      const std::string coluna = tabela + "." + std::string((*it)[2]);
      if (r.find(coluna) != std::string::npos) continue;
      r += (r.empty() ? "" : " ou ") + coluna;
    }
    if (!r.empty()) return r;
    if (tabelasNoTopo != 1) return AColuna;
    // A plain column of a statement of one table.
    if (!comoNome && proprios.size() == 1) return tabelaUnica + "." + std::string(nome(ultimo));
    // An expression of one plain column of that table, named: "COALESCE(NumeroRPS, 0) AS
    // NumeroRPS" reads NumeroRPS. Function names (a name before '(') and the words of the
    // language are no columns.
    static const char* const kLinguagem[] = {"CASE", "WHEN", "THEN", "ELSE", "END", "NULL", "IS",   "NOT",  "AND",
                                             "OR",   "AS",   "CAST", "IN",   "LIKE", "TRUE", "FALSE", "DISTINCT"};
    std::string coluna;
    for (size_t k = 0; comoNome && k + 2 < proprios.size(); ++k) {
      const TNome& n = proprios[k];
      const size_t depois = texto.find_first_not_of(" \t\r\n", n.Fim);
      if (depois != std::string::npos && texto[depois] == '(') continue;
      if (n.Inicio > 0 && texto[n.Inicio - 1] == '.') continue;
      bool palavra = false;
      for (const char* k2 : kLinguagem) palavra = palavra || EhMaiuscula(nome(n), k2);
      if (palavra) continue;
      if (!coluna.empty() && !EhMaiuscula(coluna, nome(n))) return AColuna;
      coluna = std::string(nome(n));
    }
    return coluna.empty() ? AColuna : tabelaUnica + "." + coluna;
  }
  return AColuna;
}

std::string MsgValorDaColuna(const std::string& AColuna, const std::string& AContexto, const std::string& AValor,
                             const char* AEsperado) {
  return "A coluna " + AColuna + (AContexto.empty() ? std::string() : " (" + AContexto + ")") + " tem o valor \"" +
         AValor + "\", que não é " + AEsperado +
         ". Corrija esse valor no cadastro do sistema de gestão e emita a nota de novo.";
}

std::string CodificacaoDoBanco(std::string_view ANome) {
  const std::string nome = vexa::AnsiUpperCase(vexa::Trim(std::string(ANome)));
  if (nome.empty() || EhUtf8(nome)) return kCodificacaoPadrao;
  auto recusar = [&](const std::string& AMotivo) {
    return vexa::Exception("Codificação inválida em [BancoDados] Codificacao do arquivo de configuração: \"" +
                           std::string(ANome) + "\" " + AMotivo +
                           ". Use UTF-8 ou o nome de uma página de código de um byte, como WINDOWS-1252 ou ISO-8859-1.");
  };
  TConversor conversor(nome);
  if (!conversor.Valido()) throw recusar("não é uma codificação conhecida");
  // Single-byte: every byte alone is a whole character of it, or no character at all.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    std::string saida;
    size_t erro = 0;
    if (!conversor.Converter(std::string_view(&c, 1), saida, erro) && conversor.Motivo() == EINVAL)
      throw recusar("não é uma página de código de um byte");
  }
  return nome;
}

std::unique_ptr<TVexaDbConnection> ComCodificacao(std::unique_ptr<TVexaDbConnection> ABanco,
                                                  const std::string& ACodificacao,
                                                  std::function<std::string()> AContexto) {
  return std::make_unique<TBancoComCodificacao>(std::move(ABanco), CodificacaoDoBanco(ACodificacao),
                                                std::move(AContexto));
}

}  // namespace quorvane
