#include "QuorvaneTextoBanco.hpp"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <utility>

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
    for (auto& linha : r.Rows)
      for (size_t c = 0; c < linha.size() && c < r.Columns.size(); ++c)
        if (linha[c].kind() == TVexaDbValue::Kind::Text) linha[c] = TVexaDbValue::Text(Texto(linha[c].AsString(), r.Columns[c]));
    return r;
  }
  int64_t Execute(std::string_view ASql, const TVexaDbParams& AParams) override {
    return FBanco->Execute(ASql, AParams);
  }
  void BeginTransaction() override { FBanco->BeginTransaction(); }
  void Commit() override { FBanco->Commit(); }
  void Rollback() override { FBanco->Rollback(); }

private:
  std::string Texto(const std::string& ABytes, const std::string& AColuna) {
    const bool utf8 = EhUtf8(FCodificacao);
    const std::string_view bytes(ABytes);
    bool ascii = true;
    for (unsigned char c : bytes) ascii = ascii && c < 0x80;
    if (ascii) return ABytes;
    std::string saida;
    size_t erro = 0;
    const bool convertido = FConversor.Converter(bytes, saida, erro);
    if (convertido && (!utf8 || vexa::IsValidUtf8(saida))) {
      if (!utf8) return saida;
      // A byte-order mark (U+FEFF) marks an encoding, it is no character of the text:
      // dropped wherever a copy from another program left it.
      std::string texto(bytes);
      for (size_t p = 0; (p = texto.find(kBom, p)) != std::string::npos;) texto.erase(p, 3);
      return texto;
    }
    const std::string contexto = FContexto ? FContexto() : std::string();
    std::string onde;
    if (!convertido) {
      const size_t inicio = erro > 8 ? erro - 8 : 0;
      onde = ": o byte " + std::to_string(erro + 1) + " (" + Hex(bytes.substr(erro, 1)) + ") não é um caractere dela (" +
             "bytes " + Hex(bytes.substr(inicio, erro - inicio + 8)) + ")";
    }
    throw vexa::EVexaException(
        "O texto da coluna " + AColuna + (contexto.empty() ? std::string() : " (" + contexto + ")") + " não está em " +
        FCodificacao + ", a codificação de textos do banco de dados" + onde + ". Corrija o texto no cadastro, ou " +
        "informe a codificação em que o banco guarda os textos em quorvane.conf, seção [BancoDados], chave " +
        "Codificacao (por exemplo Codificacao=WINDOWS-1252); hoje ela é " + FCodificacao + ".");
  }

  std::unique_ptr<TVexaDbConnection> FBanco;
  std::string FCodificacao;
  TConversor FConversor;
  std::function<std::string()> FContexto;
};

}  // namespace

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
