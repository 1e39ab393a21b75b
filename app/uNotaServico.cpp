// Note builders: the note row read through the statement catalogue and turned into one
// invoice by the reference assignments, adjusted by the provider name's rules.
#include "uNotaServico.hpp"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

#include "QuorvaneSql.hpp"
#include "QuorvaneTextoBanco.hpp"
#include "QuorvaneVersion.hpp"
#include "VexaBase.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.Math.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaValidador.hpp"
#include "VexaXmlWriter.Decimal.hpp"
#include "uConfigComponente.hpp"
#include "uNotaServico.Linha.hpp"
#include "uPrincipal.hpp"

namespace quorvane {

using namespace vexa;
using namespace vexa::platform;
using nota::TLinha;
using nota::TTextoDaNota;
using nota::TTextosDaNota;

// ---------------------------------------------------------------------------
// Helpers

double RoundTo5(double xValor, int Casas) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", xValor);
  const std::string texto = Trim(buf);
  const size_t virgula = texto.find('.');
  if (virgula == std::string::npos) return xValor;
  const int n = std::abs(Casas);
  const std::string decimais = texto.substr(virgula + 1);
  bool paraCima = false;
  if (static_cast<int>(decimais.size()) > n) {
    const char d = decimais[static_cast<size_t>(n)];
    paraCima = d >= '5' && d <= '9';
  }
  const long double escala = std::pow(10.0L, n);
  const long double v = static_cast<long double>(xValor) * escala;
  // Only this rounding uses the selected mode: nothing is left changed.
  const long double inteiro = paraCima ? std::ceil(v) : std::nearbyint(v);
  return static_cast<double>(inteiro / escala);
}

namespace {

bool CaracterMantido(char32_t c) {
  static const char* const kSinais = "`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>";
  if (c == U' ' || (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return true;
  return c < 128 && std::strchr(kSinais, static_cast<char>(c)) != nullptr;
}

char32_t Dobrar(char32_t c) {
  if (CaracterMantido(c)) return c;
  if (c >= 192 && c <= 196) return U'A';
  if (c == 199) return U'C';
  if (c >= 200 && c <= 203) return U'E';
  if (c >= 204 && c <= 207) return U'I';
  if (c == 209) return U'N';
  if (c >= 210 && c <= 214) return U'O';
  if (c >= 217 && c <= 220) return U'U';
  return U' ';
}

}  // namespace

std::string Formatar(const std::string& Texto, int TamanhoDesejado, bool AcrescentarADireita,
                     char32_t CaracterAcrescentar) {
  const bool alnum = (CaracterAcrescentar >= U'0' && CaracterAcrescentar <= U'9') ||
                     (CaracterAcrescentar >= U'A' && CaracterAcrescentar <= U'Z') ||
                     (CaracterAcrescentar >= U'a' && CaracterAcrescentar <= U'z');
  if (!alnum) CaracterAcrescentar = U' ';
  std::u32string t = Utf8ToCodePoints(Trim(AnsiUpperCase(Texto)));
  for (char32_t& c : t) c = Dobrar(c);
  const int L = static_cast<int>(t.size());
  const int tam = std::max(TamanhoDesejado, 0);
  const std::u32string pad(static_cast<size_t>(std::max(tam - L, 0)), CaracterAcrescentar);
  std::u32string r;
  if (AcrescentarADireita) {
    r = t.substr(0, static_cast<size_t>(tam)) + pad;
  } else {
    const size_t inicio = L >= tam ? static_cast<size_t>(L - tam) : 0;
    r = pad + t.substr(inicio, static_cast<size_t>(tam));
  }
  return AnsiUpperCase(CodePointsToUtf8(r));
}

bool IsNumeric(const std::string& ATexto) {
  for (char c : ATexto)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string DiscriminacaoDaNota(TfrmPrincipal& AFrm, const TVexaDbResult& ANota, size_t ALinha, size_t ALimite) {
  const std::string texto = TextoDaColuna(ANota, ALinha, "Discriminacao");
  auto aparar = [](std::string_view s) {
    const size_t ini = s.find_first_not_of(' ');
    if (ini == std::string_view::npos) return std::string();
    return std::string(s.substr(ini, s.find_last_not_of(' ') - ini + 1));
  };
  const size_t corte = Utf8ByteOffset(texto, ALimite);
  if (corte < texto.size() && texto.find_first_not_of(' ', corte) != std::string::npos) {
    const std::string inteiro = aparar(texto);
    AFrm.AdicionarLog("ATENÇÃO: o campo Discriminacao da nota " + IntToStr(AFrm.vNotaServico) + " tem " +
                      IntToStr(static_cast<int64_t>(Utf8CharIndex(inteiro, inteiro.size()))) +
                      " caracteres; só os primeiros " + IntToStr(static_cast<int64_t>(ALimite)) +
                      " vão na NFS-e, o restante foi cortado.");
  }
  return aparar(std::string_view(texto).substr(0, corte));
}

double ValorDaColuna(const TVexaDbValue& AValor) { return std::round(AValor.AsFloat() * 10000.0) / 10000.0; }

namespace {

// The largest value of a field in the Brazilian print form: 9.999.999.999.999,99.
std::string MaiorValor(TCampoDecimal ACampo) {
  const int inteiros = std::max(ACampo.Digitos - ACampo.Casas, 1);
  std::string r;
  for (int i = 0; i < inteiros; ++i) {
    if (i > 0 && (inteiros - i) % 3 == 0) r += '.';
    r += '9';
  }
  if (ACampo.Casas > 0) r += "," + std::string(static_cast<size_t>(ACampo.Casas), '9');
  return r;
}

EVexaException NaoCabe(const std::string& ANome, TCampoDecimal ACampo, const std::string& AValor) {
  return EVexaException(ANome + " não cabe no campo da NFS-e (máximo " + MaiorValor(ACampo) + "): " + AValor);
}

// An amount of the note read from the column AColuna (named by its table), which must be
// a finite number, not negative unless ANegativo, fitting kCampoValor and each of ACampos
// as the builders read it (ValorDaColuna) and the writers write it. A NULL passes (it reads
// as 0). ADe says whose value it is (" da nota 42", " do item 3 da nota 42"), AContexto
// the same for a value that is no number ("nota 42, filial 1", "item 3, nota 42, filial 1").
void ConferirValor(const TVexaDbValue& AValor, const std::string& AColuna, const std::string& ADe,
                   const std::string& AContexto, bool ANegativo, const std::vector<TCampoDecimal>& ACampos) {
  if (AValor.IsNull()) return;
  // An amount in words, or infinite: the column, as every value that is not what it is
  // read as is told.
  auto naoNumero = [&] {
    const std::string texto = AValor.kind() == TVexaDbValue::Kind::Text ? Trim(AValor.AsString()) : AValor.AsString();
    return EVexaException(MsgValorDaColuna(AColuna, AContexto, texto, "um número"));
  };
  double numero = 0;
  try {
    numero = AValor.AsFloat();
  } catch (const EVexaDbError&) {
    throw naoNumero();
  }
  if (!std::isfinite(numero)) throw naoNumero();
  const std::string nome = "O valor da coluna " + AColuna + ADe;
  int casas = kCampoValor.Casas;
  for (const TCampoDecimal& c : ACampos) casas = std::max(casas, c.Casas);
  if (CompararValores(numero, 0, casas) < 0 && !ANegativo)
    throw EVexaException(nome + " é negativo: " + TfrmPrincipal::FormatCurrOkj(numero));
  const double lido = ValorDaColuna(AValor);
  auto conferir = [&](TCampoDecimal c) {
    if (!CabeNoCampoDecimal(lido, c.Casas, c.Digitos)) throw NaoCabe(nome, c, AValor.AsString());
  };
  conferir(kCampoValor);
  for (const TCampoDecimal& c : ACampos) conferir(c);
}

// What a stated RPS number must be, as the message of one that is not says it.
constexpr const char* kNumeroRpsEsperado =
    "um número de RPS, que vai de 1 em diante (sem número, NULL, a nota vai com o seu código)";

}  // namespace

std::string ConferirNota(const TfrmPrincipal& AFrm, const TVexaDbResult& ANota, size_t ALinha,
                         bool AConferirDocumento, const std::vector<TCampoDaColuna>& ACampos, bool ALiquidoEnviado) {
  const std::string nota = " da nota " + IntToStr(AFrm.vNotaServico);
  const bool profissional = AFrm.vCodProfissional >= 1;
  // The amounts of the note query. The net value column counts only where it is sent (the
  // direct JSON client): only there it must not be below zero.
  static const struct {
    const char* Coluna;
    bool Negativo = false;
  } kValores[] = {
      {"ValorServicos"},
      {"ValorDeducoes"},
      {"ValorPIS"},
      {"ValorCOFINS"},
      {"ValorINSS"},
      {"ValorIR"},
      {"ValorCSLL"},
      {"OutrasRetencoes"},
      {"BaseCalculo"},
      {"AliquotaServicos"},
      {"ValorISS"},
      {"ValorISSRetido"},
      {"ValorDescontoIncondicionado"},
      {"ValorDescontoCondicionado"},
      {"ValorLiquidoNFSe", true},
  };
  for (const auto& v : kValores) {
    const TVexaDbValue& valor = ANota.Field(ALinha, v.Coluna);
    // Only the services' value must be there; the others are 0 when absent.
    if (valor.IsNull() && std::strcmp(v.Coluna, "ValorServicos") == 0)
      throw EVexaException("A coluna " + ColunaDaNota(profissional, v.Coluna) + nota +
                           " está vazia (NULL): a nota precisa do valor dos serviços.");
    std::vector<TCampoDecimal> campos;
    for (const TCampoDaColuna& c : ACampos)
      if (std::strcmp(c.Coluna, v.Coluna) == 0) campos.push_back(c.Campo);
    ConferirValor(valor, ColunaDaNota(profissional, v.Coluna), nota, AFrm.ContextoDaNota(),
                  v.Negativo && !ALiquidoEnviado, campos);
  }

  // The RPS number: a note without one (NULL, or a blank text) goes with its code; a number
  // it states is its RPS's, from 1 on, and never replaced by another.
  const TVexaDbValue& rps = ANota.Field(ALinha, "NumeroRPS");
  if (!rps.IsNull() && !Trim(rps.AsString()).empty() && rps.AsInteger() < 1)
    throw EVexaException(MsgValorDaColuna(ColunaDaNota(profissional, "NumeroRPS"), AFrm.ContextoDaNota(),
                                          Trim(rps.AsString()), kNumeroRpsEsperado));

  // The deductions and the unconditional discount come off the services' value: neither
  // may be more than it.
  const double servicos = ValorDaColuna(ANota.Field(ALinha, "ValorServicos"));
  for (const char* coluna : {"ValorDeducoes", "ValorDescontoIncondicionado"}) {
    const double valor = ValorDaColuna(ANota.Field(ALinha, coluna));
    if (CompararValores(valor, servicos, kCampoValor.Casas) > 0)
      throw EVexaException("O valor da coluna " + ColunaDaNota(profissional, coluna) + nota +
                           " é maior que o valor dos serviços: " + TfrmPrincipal::FormatCurrOkj(valor) + " (" +
                           ColunaDaNota(profissional, "ValorServicos") + ": " +
                           TfrmPrincipal::FormatCurrOkj(servicos) + ")");
  }

  // The taker's CPF or CNPJ: none at all is a taker without document; anything else
  // must be a valid one (dots, dashes, slashes and blanks are only its printed form).
  const std::string guardado = Trim(TextoDaColuna(ANota, ALinha, "CnpjTomador"));
  std::string doc;
  for (char ch : guardado)
    if (ch != '.' && ch != '-' && ch != '/' && ch != ' ') doc += ch;
  if (doc.empty() || !AConferirDocumento) return doc;
  const std::string erro = doc.size() <= 11 ? ValidarCPF(doc) : ValidarCNPJ(doc);
  if (!erro.empty())
    throw EVexaException("CPF/CNPJ do tomador inválido: " + guardado + " (nota " + IntToStr(AFrm.vNotaServico) +
                         "). " + erro);
  return doc;
}

// ---------------------------------------------------------------------------
// The table of provider names

namespace {

TRegrasNota Regras(const char* nome) {
  TRegrasNota r;
  r.Provedor = nome;
  return r;
}

std::vector<TRegrasNota> MontarTabela() {
  std::vector<TRegrasNota> t;

  // Each name checks the rate against the narrowest rate field of its layouts, as their
  // schemas and writers give it: 5 digits with 4 decimals in ABRASF 1.00 (the rules'
  // default); 4 digits with 2 decimals where the rate is written with two decimals into
  // an ABRASF 2 field (COPLAN, IPM's ABRASF 2.04 layout); the DSF layout's 6 with 4; the
  // national layout's 3 with 2; the layouts of their own of AssessorPublico and AGILI,
  // 5 with 2.
  const TCampoDecimal aliquotaDuasCasas{5, 2};

  TRegrasNota issnet = Regras("ISS.NET");
  issnet.ResponsavelReferencia = true;
  t.push_back(issnet);

  TRegrasNota rlz = issnet;
  rlz.Provedor = "RLZ";
  rlz.ResponsavelReferencia = false;
  rlz.Responsavel = rtNenhum;
  rlz.ZeroItemLista = true;
  t.push_back(rlz);

  TRegrasNota rio = Regras("ISSRio");
  rio.ComandaFechada = true;
  rio.DefineAmbiente = true;
  rio.NumerosComZeros = true;
  rio.RegimePadraoNenhum = true;
  rio.DefineProducao = false;
  rio.Numero = TRegraNumeroTomador::DigitosOuZeroAparado;
  rio.TipoLogradouro = "RUA";
  t.push_back(rio);
  rio.Provedor = "SAATRI";
  t.push_back(rio);

  TRegrasNota coplan = Regras("COPLAN");
  coplan.Natureza = no51;
  coplan.SemIssMunicipio5106752 = true;
  coplan.Documento = TRegraDocumentoTomador::Tamanho;
  coplan.Endereco = TRegraEndereco::Guardado;
  coplan.Aliquota = {4, 2};
  t.push_back(coplan);

  TRegrasNota fiorilli = Regras("FIORILLI");
  fiorilli.LocalidadeDaPessoa = true;
  fiorilli.Natureza = no51;
  fiorilli.SemCnaeETributacao = true;
  fiorilli.CodigoPaisServico1058 = true;
  fiorilli.SemMunicipioIncidencia = true;
  fiorilli.Documento = TRegraDocumentoTomador::Tamanho;
  fiorilli.Endereco = TRegraEndereco::GuardadoCidadeAlternativa;
  t.push_back(fiorilli);

  TRegrasNota webiss = Regras("WEBISS");
  webiss.Natureza = no51;
  webiss.TributacaoDoItemLista = true;
  webiss.PrefixoServico = true;
  webiss.Documento = TRegraDocumentoTomador::Tamanho;
  webiss.Endereco = TRegraEndereco::GuardadoComDocumento;
  t.push_back(webiss);

  TRegrasNota assessor = Regras("AssessorPublico");
  assessor.LoteDoRps = true;
  assessor.Natureza = no51;
  assessor.Situacao1 = true;
  assessor.Valores = TRegraValores::DeducoesFixas;
  assessor.CnaeDoItemLista = true;
  assessor.SemDiscriminacao = true;
  assessor.ItemUnico = true;
  assessor.Documento = TRegraDocumentoTomador::Tamanho;
  assessor.TipoLogradouro = "Rua";
  assessor.Endereco = TRegraEndereco::Guardado;
  assessor.Aliquota = aliquotaDuasCasas;
  t.push_back(assessor);

  TRegrasNota betha = Regras("BETHA");
  betha.ComandaFechada = true;
  betha.NumeroLote = true;
  betha.LoteDaNota = true;
  betha.Numero = TRegraNumeroTomador::DigitosOuUm;
  betha.OptanteDaNota = true;
  betha.Valores = TRegraValores::DeducoesFixas;
  betha.CnaeSoEm5105259 = true;
  betha.ItemUnico = true;
  betha.ItemComCodLCServ = true;
  betha.Documento = TRegraDocumentoTomador::Tamanho;
  betha.Endereco = TRegraEndereco::Guardado;
  betha.SemCodigoPaisTomador = true;
  betha.TipoLogradouro = "Rua";
  t.push_back(betha);

  TRegrasNota dsf = Regras("ISSDSF");
  dsf.ComandaFechada = true;
  dsf.NumeroLote = true;
  dsf.Numero = TRegraNumeroTomador::DigitosOuUm;
  dsf.Dsf = true;
  dsf.OptanteDaNota = true;
  dsf.Valores = TRegraValores::DeducoesFixas;
  dsf.ItemUnico = true;
  dsf.ItemComValorTotal = true;
  dsf.Documento = TRegraDocumentoTomador::Tamanho;
  dsf.Endereco = TRegraEndereco::Guardado;
  dsf.SemCodigoPaisTomador = true;
  dsf.TipoLogradouro = "Rua";
  dsf.Aliquota = {6, 4};
  t.push_back(dsf);

  TRegrasNota agili = Regras("AGILI");
  agili.ComandaFechada = true;
  agili.Numero = TRegraNumeroTomador::DigitosOuZeroGuardado;
  agili.Natureza = no51;
  agili.Valores = TRegraValores::Agili;
  agili.TributacaoDoItemLista = true;
  agili.SemDiscriminacaoEm5107925 = true;
  agili.ItemUnico = true;
  agili.ItemComCnae = true;
  agili.ItensPorParceiro = true;
  agili.TipoLogradouro = "RUA";
  agili.Aliquota = aliquotaDuasCasas;
  t.push_back(agili);

  TRegrasNota publica = Regras("PUBLICA");
  publica.Publica = true;
  publica.Numero = TRegraNumeroTomador::DigitosOuZeroGuardado;
  publica.RegimePadraoNenhum = true;
  publica.IssRetidoMovido = true;
  publica.TributacaoDoItemLista = true;
  publica.ItemUnico = true;
  publica.ItemComCnae = true;
  publica.Documento = TRegraDocumentoTomador::Sempre;
  publica.TipoLogradouro = "RUA";
  publica.Endereco = TRegraEndereco::Guardado;
  publica.Aliquota = {3, 2};
  t.push_back(publica);

  TRegrasNota ipm = Regras("IPM");
  ipm.Ipm = true;
  ipm.Valores = TRegraValores::DeducoesFixas;
  ipm.Documento = TRegraDocumentoTomador::SoCpf;
  // The services' value is also the item's unit value, a field of 15 digits that keeps
  // the decimals its whole part leaves room for: it takes what the amounts' field takes.
  ipm.Aliquota = {4, 2};
  t.push_back(ipm);
  return t;
}

// The Unicode general categories a text's character is checked against: control (Cc) and
// separator (Zs, Zl, Zp). The program links no library of Unicode properties (ICU is none
// of its dependencies), and these classes are small and settled: Cc is closed by Unicode's
// stability policy (U+0000 to U+001F and U+007F to U+009F), Zl and Zp are one character
// each (U+2028, U+2029), and Zs is the seventeen spaces below, unchanged since Unicode 6.3
// (which moved U+180E out of it).
enum class TClasseUnicode { Outra, Controle, Separador };

TClasseUnicode ClasseUnicode(char32_t c) {
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return TClasseUnicode::Controle;
  static constexpr char32_t kEspacos[] = {0x0020, 0x00A0, 0x1680, 0x202F, 0x205F, 0x3000};
  if ((c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
      std::find(std::begin(kEspacos), std::end(kEspacos), c) != std::end(kEspacos))
    return TClasseUnicode::Separador;
  return TClasseUnicode::Outra;
}

// The characters of a text that the component's writers cannot carry: every text goes into
// the XML layouts through Windows-1252 with its accents folded (the component's own
// TiraAcentos), and a character outside the code page without a plain letter of its own
// (Ω, 日, 😀) becomes "?" there.
std::vector<char32_t> CaracteresSemLugar(const std::string& ATexto) {
  std::vector<char32_t> r;
  for (char32_t c : Utf8ToCodePoints(ATexto)) {
    if (c < 0x80 || std::find(r.begin(), r.end(), c) != r.end()) continue;
    if (TiraAcentos(CodePointsToUtf8(std::u32string(1, c))) == "?") r.push_back(c);
  }
  return r;
}

}  // namespace

void nota::Anotar(TTextosDaNota* ATextos, std::string_view ASql, const char* AColuna, const std::string& AValor) {
  if (!ATextos) return;
  TTextoDaNota t;
  t.SemLugar = CaracteresSemLugar(AValor);
  t.Serie = std::strcmp(AColuna, "SerieRPS") == 0;
  auto recusar = [&t](char32_t c) {
    if (std::find(t.Recusados.begin(), t.Recusados.end(), c) == t.Recusados.end()) t.Recusados.push_back(c);
  };
  if (t.Serie) {
    // The series goes into the RPS's identifier (an attribute, signed) and into an element
    // that the layout writes trimmed, with its accents folded and "?" for what its code
    // page lacks; the answer names the RPS by what was written. A line break there is read
    // back as a blank, a blank inside breaks the identifier, one at either end is cut from
    // the element and not from the identifier (the signature then fails), and a series
    // written otherwise than the note keeps it is never found again: only the printable
    // ASCII characters go as they are.
    const std::u32string pontos = Utf8ToCodePoints(AValor);
    for (char32_t c : pontos)
      if (c != U' ' && (c < 0x21 || c > 0x7E)) recusar(c);
    const size_t ini = pontos.find_first_not_of(U' '), fim = pontos.find_last_not_of(U' ');
    t.Pontas = !pontos.empty() && (ini != 0 || fim + 1 != pontos.size());
    t.Meio = ini != std::u32string::npos && pontos.substr(ini, fim - ini + 1).find(U' ') != std::u32string::npos;
    t.SemLugar.clear();
  } else {
    // Control characters go in no XML document; a line break and a tab are text.
    for (unsigned char c : AValor)
      if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') recusar(c);
  }
  if (t.SemLugar.empty() && t.Recusados.empty() && !t.Pontas && !t.Meio) return;
  t.Coluna = ColunaQualificada(ASql, AColuna);
  t.Valor = AValor;
  ATextos->push_back(std::move(t));
}

std::string ColunaDaNota(bool AProfissional, std::string_view AColuna) {
  return (AProfissional ? "NOTA_SERVICO_PROFISSIONAL." : "NOTA_SERVICO.") + std::string(AColuna);
}

std::string nota::ColunaDaNota(const TfrmPrincipal& f, const char* AColuna) {
  return quorvane::ColunaDaNota(f.vCodProfissional >= 1, AColuna);
}

namespace {

// The branch's name (read with the branch, FILIAL.NOME), noted as a text of the invoice.
void AnotarRazaoSocial(const TfrmPrincipal& f, const TLinha& c) {
  Anotar(c.Textos, ComandoSql(TComandoSql::LerFilial, f.DataBase->Dialect()), "NOME", f.vRazaoSocial);
}

constexpr const char* kNaoInformado = "NÃO INFORMADO";

std::string NumeroTomador(const TRegrasNota& r, const std::string& numero) {
  switch (r.Numero) {
    case TRegraNumeroTomador::Formatado: {
      // Aligned to ten characters, never cut to them: a longer number goes whole.
      const std::string texto = Empty(numero) ? std::string("s/n") : numero;
      const int largura = std::max(10, static_cast<int>(Utf8ToCodePoints(Trim(texto)).size()));
      return Formatar(texto, largura, false, U' ');
    }
    case TRegraNumeroTomador::DigitosOuZeroAparado:
      return !Empty(numero) && IsNumeric(Trim(numero)) ? numero : "0";
    case TRegraNumeroTomador::DigitosOuZeroGuardado:
      return !Empty(numero) && IsNumeric(numero) ? numero : "0";
    case TRegraNumeroTomador::DigitosOuUm:
      return !Trim(numero).empty() && IsNumeric(Trim(numero)) ? numero : "1";
  }
  return numero;
}

// Whether the rule leaves the stored document out whatever it holds.
bool SemDocumento(const TRegrasNota& r, const TfrmPrincipal& f) {
  return r.Documento == TRegraDocumentoTomador::Guardado && f.vVALIDAR_CPF_COMANDA_NFSE == "N";
}

// The taker's document as the rule sends it; ADoc is checked already (ConferirNota).
std::string DocumentoTomador(const TRegrasNota& r, const TfrmPrincipal& f, const std::string& ADoc) {
  if (SemDocumento(r, f)) return {};
  if (r.Documento == TRegraDocumentoTomador::SoCpf && ADoc.size() != 11) return {};
  return ADoc;
}

// One item of the closed service order, with its partner professional when it has one.
struct TItemParceiro {
  std::string Descricao;
  double Total = 0;
  bool ComParceiro = false;
  std::string Cnpj, Inscricao, Nome;
  double Comissao = 0;
};

// The items of the closed service order and their partners (AGILI), read before the
// invoice exists: an amount that no field holds stops the note here.
std::vector<TItemParceiro> LerItensParceiro(TfrmPrincipal& f, TTextosDaNota& ATextos) {
  const TVexaDbDialect d = f.DataBase->Dialect();
  const std::string nota = " da nota " + IntToStr(f.vNotaServico);
  f.Sql = ComandoSql(TComandoSql::ItensComandaAgili, d);
  const TVexaDbResult itens = f.DataBase->Query(
      f.Sql, {TVexaDbValue::Integer(f.vCod_comanda_fechado), TVexaDbValue::Integer(f.vCodFilial)});
  std::vector<TItemParceiro> r;
  for (size_t i = 0; i < itens.Rows.size(); ++i) {
    const TLinha it{itens, i, &ATextos, ComandoSql(TComandoSql::ItensComandaAgili, d)};
    const std::string item = " do item " + it.Txt("COD_ITEM") + nota;
    const std::string contexto = "item " + it.Txt("COD_ITEM") + ", " + f.ContextoDaNota();
    ConferirValor(it.V("VLR_TOTAL"), ColunaQualificada(it.Sql, "VLR_TOTAL"), item, contexto, true, {});
    TItemParceiro& novo = r.emplace_back();
    novo.Descricao = Trim(it.Txt("DESCRICAO"));
    novo.Total = it.Valor("VLR_TOTAL");
    f.Sql = ComandoSql(TComandoSql::ParceiroItemAgili, d);
    const TVexaDbResult parceiro = f.DataBase->Query(f.Sql, {it.V("COD_COMANDA"), it.V("COD_ITEM")});
    if (parceiro.Empty()) continue;
    const TLinha p{parceiro, 0, &ATextos, f.Sql};
    ConferirValor(p.V("VLR_COMISSAO_BASE"), ColunaQualificada(p.Sql, "VLR_COMISSAO_BASE"), item, contexto, true, {});
    novo.ComParceiro = true;
    novo.Cnpj = p.Txt("CNPJ");
    novo.Inscricao = p.Txt("INSC_MUNICIPAL");
    novo.Nome = Trim(p.Txt("NOME"));
    novo.Comissao = p.Valor("VLR_COMISSAO_BASE");
  }
  return r;
}

void ItensPorParceiro(TNFSe& n, const std::vector<TItemParceiro>& AItens, const std::string& cnae) {
  for (const TItemParceiro& it : AItens) {
    TItemServicoCollectionItem* item = n.Servico.ItemServico.New();
    item->Descricao = it.Descricao;
    item->Quantidade = 1;
    item->ValorUnitario = it.Total;
    item->CodigoCnae = cnae;
    if (!it.ComParceiro) continue;
    // A zero total leaves nothing to share: the percentage is 0.
    double percentual = it.Comissao <= 0 || it.Total == 0 ? 0 : it.Comissao * 100 / it.Total;
    if (percentual < 0) percentual = 0;
    auto& dp = item->DadosProfissionalParceiro;
    dp.IdentificacaoParceiro.CpfCnpj = it.Cnpj;
    dp.IdentificacaoParceiro.InscricaoMunicipal = it.Inscricao;
    dp.RazaoSocial = it.Nome;
    dp.PercentualProfissionalParceiro = percentual;
  }
}


constexpr const char* kVersaoAplicativo = "VexaNFSeX-1.00";

// The net value: the services less the retentions, the withheld ISS, the deductions
// when they count, and both discounts (subtracted in this order).
double ValorLiquido(const TValores& v, bool ADeducoes) {
  double l = v.ValorServicos - v.ValorPis - v.ValorCofins - v.ValorInss - v.ValorIr - v.ValorCsll -
             v.OutrasRetencoes - v.ValorIssRetido;
  if (ADeducoes) l -= v.ValorDeducoes;
  return l - v.DescontoIncondicionado - v.DescontoCondicionado;
}

// Fixed-deduction amounts of the invoice values already read: the deductions reduce
// the base only, and the ISS is computed also when withheld.
void DeducoesFixas(TValores& v) {
  v.BaseCalculo = v.ValorServicos - v.ValorDeducoes - v.DescontoIncondicionado;
  v.ValorIss = RoundTo5(v.BaseCalculo * v.Aliquota / 100, -2);
  v.ValorLiquidoNfse = ValorLiquido(v, false);
}

// The amounts the builder computed from those it read (the base, the ISS and the net
// value; each item's base and ISS, and the partner's share of AGILI's items) must fit
// their fields too, and but for the share not be below zero: the note stops here, before
// anything is sent. ADeducoesNoLiquido: the net value was computed with the deductions
// subtracted (the message names what it was computed from).
void ConferirCalculados(const TfrmPrincipal& f, const TNFSe& n, bool ADeducoesNoLiquido = false) {
  const std::string nota = " da nota " + IntToStr(f.vNotaServico);
  auto conferir = [&](double AValor, const std::string& ANome, TCampoDecimal ACampo) {
    if (!CabeNoCampoDecimal(AValor, ACampo.Casas, ACampo.Digitos))
      throw NaoCabe(ANome + nota, ACampo, TVexaDbValue::Float(AValor).AsString());
  };
  // An amount below zero is no amount of an invoice: ANegativo says it of the value named,
  // AOrigem what it was computed from. Below zero in cents: a computation's rounding noise
  // (100 - 60 - 40 giving -1e-14) is zero.
  auto positivo = [&](double AValor, const std::string& ANome, const char* ANegativo, const char* AOrigem) {
    if (CompararValores(AValor, 0, kCampoValor.Casas) < 0)
      throw EVexaException(ANome + nota + " " + ANegativo + ": " + TfrmPrincipal::FormatCurrOkj(AValor) + " (" +
                           AOrigem + ")");
  };
  constexpr const char* kOrigemBase = "valor dos serviços menos deduções e desconto incondicionado";
  constexpr const char* kOrigemIss = "base de cálculo vezes a alíquota";
  const TValores& v = n.Servico.Valores;
  conferir(v.BaseCalculo, "Base de cálculo calculada", kCampoValor);
  positivo(v.BaseCalculo, "Base de cálculo calculada", "negativa", kOrigemBase);
  conferir(v.ValorIss, "Valor do ISS calculado", kCampoValor);
  positivo(v.ValorIss, "Valor do ISS calculado", "negativo", kOrigemIss);
  conferir(v.ValorLiquidoNfse, "Valor líquido calculado", kCampoValor);
  positivo(v.ValorLiquidoNfse, "Valor líquido calculado", "negativo",
           ADeducoesNoLiquido ? "valor dos serviços menos retenções, ISS retido, deduções e descontos"
                              : "valor dos serviços menos retenções, ISS retido e descontos");
  for (int i = 0; i < n.Servico.ItemServico.Count(); ++i) {
    const TItemServicoCollectionItem& it = *n.Servico.ItemServico.Items(i);
    const std::string item = " do item " + IntToStr(i + 1);
    conferir(it.BaseCalculo, "Base de cálculo" + item, kCampoValor);
    positivo(it.BaseCalculo, "Base de cálculo" + item, "negativa", kOrigemBase);
    conferir(it.ValorISS, "Valor do ISS" + item, kCampoValor);
    positivo(it.ValorISS, "Valor do ISS" + item, "negativo", kOrigemIss);
    // The share is a percentage of 5 digits with 2 decimals.
    conferir(it.DadosProfissionalParceiro.PercentualProfissionalParceiro, "Percentual do parceiro" + item, {5, 2});
  }
}

// The IPM invoice: one full item, fixed state SC and the natural-person taker.
void PreencherIPM(TfrmPrincipal& f, const TLinha& c, const std::string& numeroTomador,
                  const std::string& documentoTomador, const std::string& discriminacao, TNFSe& n,
                  TVexaTipoAmbiente ambiente) {
  n.verAplic = kVersaoAplicativo;
  // Its series is its own: the note's is not read.
  n.IdentificacaoRps = IdentificacaoRpsDoEnvio(f.vTipoNFSE, c.Int("NumeroRPS"), "", f.vNotaServico);
  n.SeriePrestacao = "1";
  const TDateTime agora = f.Agora();
  n.DataEmissao = n.Competencia = n.DataEmissaoRps = agora;
  n.NaturezaOperacao = no1;
  const int64_t regime = c.Int("RegimeEspecialTributacao");
  n.RegimeEspecialTributacao =
      regime >= 1 && regime <= 6 ? static_cast<TnfseRegimeEspecialTributacao>(regime) : retMicroempresaMunicipal;
  n.OptanteSimplesNacional = f.vRegime == "3" ? snNao : snSim;
  n.IncentivadorCultural = snNao;
  n.Producao = ambiente == taHomologacao ? snNao : snSim;
  n.StatusRps = srNormal;
  n.OutrasInformacoes.clear();

  TValores& v = n.Servico.Valores;
  v.RetidoPis = v.RetidoCofins = v.RetidoInss = v.RetidoIr = v.RetidoCsll = snNao;

  const std::string municipio = IntToStr(f.vMunicipioIBGE);
  TItemServicoCollectionItem* item = n.Servico.ItemServico.New();
  item->Descricao = discriminacao;
  item->ItemListaServico = c.Txt("ItemListaServico");
  item->ValorDeducoes = c.Valor("ValorDeducoes");
  item->DescontoIncondicionado = c.Valor("ValorDescontoIncondicionado");
  item->DescontoCondicionado = c.Valor("ValorDescontoCondicionado");
  item->TipoUnidade = tuQtde;
  item->Unidade = "UN";
  item->Quantidade = 1;
  item->ValorUnitario = c.Valor("ValorServicos");
  item->ValorTotal = item->Quantidade * item->ValorUnitario;
  item->BaseCalculo = item->ValorTotal - item->ValorDeducoes - item->DescontoIncondicionado;
  item->Aliquota = c.Valor("AliquotaServicos");
  item->ValorISS = item->BaseCalculo * item->Aliquota / 100;
  item->ValorISSRetido = c.Valor("ValorISSRetido");
  item->Tributavel = snNao;
  item->CodigoCnae = c.Txt("CodigoCnae");
  item->TribMunPrestador = snNao;
  item->CodMunPrestacao = municipio;
  item->SituacaoTributaria = 0;

  n.Servico.Discriminacao = discriminacao;
  n.Servico.CodigoTributacaoMunicipio.clear();
  n.Servico.CodigoNBS.clear();
  n.Servico.CodigoMunicipio = municipio;
  n.Servico.UFPrestacao = "SC";
  n.Servico.ExigibilidadeISS = exiExigivel;
  n.Servico.CodigoPais = 1058;
  n.Servico.MunicipioIncidencia = f.vMunicipioIBGE;
  n.Servico.TipoLancamento = tlSimplesNacional;

  auto& p = n.Prestador;
  p.IdentificacaoPrestador.CpfCnpj = c.Txt("CnpjPrestador");
  p.IdentificacaoPrestador.InscricaoMunicipal = fRetiraCaracter(c.Txt("InscricaoMunicipalPrestador"), {".", "-", "/"});
  p.RazaoSocial = f.vRazaoSocial;
  p.NomeFantasia = f.vRazaoSocial;
  AnotarRazaoSocial(f, c);
  p.cUF = UFparaCodigoUF("SC");
  p.Endereco.CodigoMunicipio = c.Txt("MunicipioPrestacaoServico");
  p.Endereco.UF = "SC";
  p.Endereco.CodigoPais = 1058;
  p.Endereco.xPais = "BRASIL";

  auto& t = n.Tomador;
  t.AtualizaTomador = snNao;
  t.TomadorExterior = snNao;
  t.IdentificacaoTomador.Tipo = tpPF;
  t.IdentificacaoTomador.CpfCnpj = documentoTomador.size() == 11 ? documentoTomador : std::string();
  t.IdentificacaoTomador.InscricaoMunicipal = c.Txt("InscricaoMunicipalTomador");
  t.IdentificacaoTomador.InscricaoEstadual.clear();
  t.RazaoSocial = c.Txt("RazaoSocialTomador");
  auto& e = t.Endereco;
  e.EnderecoInformado = snoSim;
  e.TipoLogradouro = "RUA";
  e.Endereco = c.Txt("EnderecoTomador");
  e.Numero = numeroTomador;
  e.Complemento = c.Txt("ComplementoTomador");
  e.TipoBairro = e.Bairro = c.Txt("BairroTomador");
  e.CodigoMunicipio = c.Txt("CodigoMunicipioTomador");
  e.xMunicipio.clear();
  e.UF = c.Txt("UfTomador");
  e.CodigoPais = 1058;
  e.CEP = c.Txt("CepTomador");
  e.xPais = "BRASIL";
  t.Contato.DDD.clear();
  t.Contato.Telefone = c.Txt("TelefoneTomador");
  t.Contato.Email = c.Txt("EmailTomador");

  v.ValorServicos = c.Valor("ValorServicos");
  v.ValorDeducoes = c.Valor("ValorDeducoes");
  v.ValorPis = c.Valor("ValorPIS");
  v.ValorCofins = c.Valor("ValorCOFINS");
  v.ValorInss = c.Valor("ValorINSS");
  v.ValorIr = c.Valor("ValorIR");
  v.ValorCsll = c.Valor("ValorCSLL");
  n.Servico.Tributacao = ttTributavelSN;
  v.IssRetido = c.Int("ISSRetido") == 1 ? stRetencao : stNormal;
  n.Servico.ResponsavelRetencao = rtPrestador;
  v.ValorIssRetido = c.Valor("ValorISSRetido");
  v.OutrasRetencoes = c.Valor("OutrasRetencoes");
  v.DescontoIncondicionado = c.Valor("ValorDescontoIncondicionado");
  v.DescontoCondicionado = c.Valor("ValorDescontoCondicionado");
  v.Aliquota = c.Valor("AliquotaServicos");
  DeducoesFixas(v);

  n.CondicaoPagamento.Condicao = cpAVista;
  n.CondicaoPagamento.QtdParcela = 0;
}

}  // namespace

const TRegrasNota* RegrasNota(const std::string& ATipoNFSE) {
  static const std::vector<TRegrasNota> kTabela = MontarTabela();
  for (const TRegrasNota& r : kTabela)
    if (ATipoNFSE == r.Provedor) return &r;
  return nullptr;
}

namespace {

// A number of the RPS (its own, or the lot the invoice goes in) as the builder of the rules
// writes it: with zeros before it up to ten digits where the name writes them. Ten is a
// minimum, never a cut (Poem_Zeros keeps the first ten characters of a longer text): a
// longer number keeps every digit.
std::string NumeroEscrito(const TRegrasNota* ARegras, int64_t ANumero) {
  std::string digitos = IntToStr(ANumero);
  constexpr size_t kMinimo = 10;
  if (ARegras && ARegras->NumerosComZeros && ANumero >= 0 && digitos.size() < kMinimo)
    digitos.insert(0, kMinimo - digitos.size(), '0');
  return digitos;
}

}  // namespace

std::string DocumentoTomadorDoEnvio(const TfrmPrincipal& AFrm, const std::string& ACnpjTomador, bool ANacional) {
  const std::string doc = OnlyNumber(ACnpjTomador);
  const TRegrasNota* r = RegrasNota(AFrm.vTipoNFSE);
  return ANacional || !r ? doc : DocumentoTomador(*r, AFrm, doc);
}

std::string NumeroRpsDoEnvio(const std::string& ATipoNFSE, int64_t ANumeroRps, int ANotaServico) {
  return NumeroEscrito(RegrasNota(ATipoNFSE), ANumeroRps >= 1 ? ANumeroRps : ANotaServico);
}

TIdentificacaoRps IdentificacaoRpsDoEnvio(const std::string& ATipoNFSE, int64_t ANumeroRps, const std::string& ASerieRps,
                                          int ANotaServico) {
  const TRegrasNota* r = RegrasNota(ATipoNFSE);
  TIdentificacaoRps id;
  id.Numero = NumeroRpsDoEnvio(ATipoNFSE, ANumeroRps, ANotaServico);
  id.Serie = r && r->Ipm ? "85" : ASerieRps;
  id.Tipo = trRPS;
  return id;
}

// ---------------------------------------------------------------------------
// The national standard

std::string VersaoAplicativoNacional() { return std::string("Quorvane ") + QUORVANE_VERSION; }

// ---------------------------------------------------------------------------
// The builder

namespace {

std::string CodigoDoCaractere(char32_t c) {
  char codigo[16];
  std::snprintf(codigo, sizeof codigo, "U+%04X", static_cast<unsigned>(c));
  return codigo;
}

// A text of the invoice with a character no layout carries as it is signed stops the note
// before anything is sent, naming the column, the note and the characters (by class: the
// control characters, the separators, the others with what the layout would write in
// their place), and a series with blanks, naming the series.
void RecusarCaracteresDeControle(const TfrmPrincipal& f, const TTextosDaNota& ATextos) {
  for (const TTextoDaNota& t : ATextos) {
    if (t.Recusados.empty() && !t.Pontas && !t.Meio) continue;
    std::string controles, separadores, outros;
    size_t nControles = 0, nSeparadores = 0, nOutros = 0;
    bool quebra = false;
    auto juntar = [](std::string& ALista, size_t& AQuantos, const std::string& ATexto) {
      ALista += (ALista.empty() ? "" : ", ") + ATexto;
      ++AQuantos;
    };
    for (char32_t c : t.Recusados) {
      const std::string texto = CodePointsToUtf8(std::u32string(1, c));
      switch (ClasseUnicode(c)) {
        case TClasseUnicode::Controle:
          quebra = quebra || c == U'\n' || c == U'\r' || c == U'\t';
          juntar(controles, nControles, CodigoDoCaractere(c));
          break;
        case TClasseUnicode::Separador:
          juntar(separadores, nSeparadores, CodigoDoCaractere(c));
          break;
        case TClasseUnicode::Outra:
          juntar(outros, nOutros,
                 texto + " (" + CodigoDoCaractere(c) + ", que iria como \"" + TiraAcentos(texto) + "\")");
          break;
      }
    }
    std::vector<std::string> motivos;
    if (t.Pontas || t.Meio)
      // The series itself is named when nothing else of it is refused (it then shows as it is).
      motivos.push_back(std::string("espaços") +
                        (t.Pontas ? t.Meio ? " no início ou no fim e entre os caracteres" : " no início ou no fim"
                                  : " entre os caracteres") +
                        (t.Recusados.empty() ? " (\"" + t.Valor + "\")" : ""));
    if (nControles > 0)
      motivos.push_back((nControles == 1 ? "o caractere de controle " : "os caracteres de controle ") + controles +
                        (quebra ? " (quebra de linha ou tabulação)" : ""));
    if (nSeparadores > 0)
      motivos.push_back((nSeparadores == 1 ? "o separador " : "os separadores ") + separadores +
                        " (espaço ou quebra de linha do Unicode)");
    if (nOutros > 0) motivos.push_back((nOutros == 1 ? "o caractere " : "os caracteres ") + outros);
    std::string lista;
    for (size_t i = 0; i < motivos.size(); ++i)
      lista += (i == 0 ? "" : i + 1 == motivos.size() ? " e " : ", ") + motivos[i];
    throw EVexaException("A coluna " + t.Coluna + " da nota " + IntToStr(f.vNotaServico) + " tem " + lista +
                         (t.Serie ? ", que a identificação do RPS, assinada, não leva como está"
                                  : ", que o XML da NFS-e não admite") +
                         ". Corrija o texto no cadastro do sistema de gestão e emita a nota de novo.");
  }
}

// One line in the step log for each text of the invoice that holds characters the
// layouts cannot carry, naming the column and the characters: nothing is lost silently.
void AvisarCaracteresSemLugar(TfrmPrincipal& f, const TTextosDaNota& ATextos) {
  std::vector<std::string> avisadas;
  for (const TTextoDaNota& t : ATextos) {
    if (t.SemLugar.empty() || std::find(avisadas.begin(), avisadas.end(), t.Coluna) != avisadas.end()) continue;
    avisadas.push_back(t.Coluna);
    std::string lista;
    for (char32_t c : t.SemLugar)
      lista += (lista.empty() ? "" : ", ") + CodePointsToUtf8(std::u32string(1, c)) + " (" + CodigoDoCaractere(c) + ")";
    f.AdicionarLog("ATENÇÃO: a coluna " + t.Coluna + " da nota " + IntToStr(f.vNotaServico) +
                   " tem caracteres que o leiaute XML da NFS-e não comporta: " + lista +
                   "; na NFS-e vai \"?\" no lugar de cada um. Se isso importar, troque-os no cadastro e emita de novo.");
  }
}

bool MontarNotaDaLinha(TfrmPrincipal& f, const TNovaNFSe& ANovaNFSe, TVexaTipoAmbiente& AAmbiente,
                       TnfseProvedor AProvedor, TTextosDaNota& ATextos);

}  // namespace

bool MontarNotaServico(TfrmPrincipal& f, const TNovaNFSe& ANovaNFSe, TVexaTipoAmbiente& AAmbiente,
                       TnfseProvedor AProvedor) {
  TTextosDaNota textos;
  if (!MontarNotaDaLinha(f, ANovaNFSe, AAmbiente, AProvedor, textos)) return false;
  RecusarCaracteresDeControle(f, textos);
  AvisarCaracteresSemLugar(f, textos);
  return true;
}

namespace {

bool MontarNotaDaLinha(TfrmPrincipal& f, const TNovaNFSe& ANovaNFSe, TVexaTipoAmbiente& AAmbiente,
                       TnfseProvedor AProvedor, TTextosDaNota& ATextos) {
  const TRegrasNota* regras = RegrasNota(f.vTipoNFSE);
  if (!regras) throw EVexaException("Provedor sem montagem de nota: " + f.vTipoNFSE);
  const TRegrasNota& r = *regras;
  if (!f.DataBase) throw EVexaDbError("Banco de dados não conectado");

  // Note query. A municipality on the national standard reads the taker's municipality
  // from the note, as every name does there.
  const bool padraoNacional = AProvedor == proPadraoNacional;
  TOpcoesSqlNota o;
  o.Profissional = f.vCodProfissional >= 1;
  o.ComandaFechada = r.ComandaFechada;
  o.NumeroLote = r.NumeroLote;
  o.LocalidadeDaPessoa = r.LocalidadeDaPessoa && !padraoNacional;
  f.Sql = ComandoSqlNota(o, f.DataBase->Dialect());
  TVexaDbParams params{TVexaDbValue::Integer(f.vCodFilial), TVexaDbValue::Integer(f.vNotaServico)};
  if (o.Profissional) params.push_back(TVexaDbValue::Integer(f.vCodProfissional));
  const TVexaDbResult qry = f.DataBase->Query(f.Sql, params);
  if (qry.Empty()) return false;
  const TLinha c{qry, 0, &ATextos, f.Sql};

  if (r.ComandaFechada) f.vCod_comanda_fechado = c.V("COD_COMANDA_FECH").AsInt32();
  // The note's own lot number when it has one; else the one the cycle took (its RPS number).
  if (r.LoteDaNota && c.Int("NUMERO_LOTE") >= 1) f.vNumeroLote = c.Int("NUMERO_LOTE");

  // A municipality on the national standard: the DPS is stated from the note and the
  // branch alone, the same for every name; the name's builder has no part in it.
  if (padraoNacional) {
    const std::string documento = ConferirNota(f, qry, 0, Trim(f.vVALIDAR_CPF_COMANDA_NFSE) != "N",
                                               {{"AliquotaServicos", nota::kAliquotaNacional}});
    const std::string discriminacao = Trim(DiscriminacaoDaNota(f, c.r, c.i, kDiscriminacaoInteira));
    c.Anotar("Discriminacao", discriminacao);
    nota::MontarNotaNacional(f, c, documento, discriminacao, ANovaNFSe, AAmbiente);
    return true;
  }

  if (r.DefineAmbiente) {
    // The start-up took the branch only with one of the two environments.
    const std::optional<TVexaTipoAmbiente> ambiente = AmbienteDeEmissao(f.vAmbienteNFSE);
    if (!ambiente) throw EVexaException(MsgAmbienteDaFilial(f.ContextoDaNota(), IntToStr(f.vAmbienteNFSE)));
    AAmbiente = *ambiente;
  }

  // Nothing is built from a note that no invoice may carry.
  const std::string documentoTomador = ConferirNota(
      f, qry, 0, !SemDocumento(r, f), {{"AliquotaServicos", r.Aliquota}});
  // AGILI's per-item partner emission, in one municipality: its items are checked too.
  const bool itensPorParceiro = r.ItensPorParceiro && f.vMunicipioIBGE == 5107925 && f.vTIPO_EMISSAO_NFSE == "P" &&
                                c.Valor("ValorDeducoes") > 0;
  const std::vector<TItemParceiro> itensParceiro =
      itensPorParceiro ? LerItensParceiro(f, ATextos) : std::vector<TItemParceiro>();

  const bool estabelecimentoMEEPP = r.Publica && !Empty(f.vCnpjEstabelecimentoMEEPP) &&
                                   Trim(c.Txt("CnpjPrestador")) == Trim(f.vCnpjEstabelecimentoMEEPP);
  const std::string discriminacao = Trim(DiscriminacaoDaNota(f, c.r, c.i));
  c.Anotar("Discriminacao", discriminacao);

  // Step 5: the taker's house number.
  const std::string numeroTomador = NumeroTomador(r, c.Txt("NumeroTomador"));

  TNFSe& n = ANovaNFSe();
  if (r.Ipm) {
    PreencherIPM(f, c, numeroTomador, documentoTomador, discriminacao, n, AAmbiente);
    ConferirCalculados(f, n);
    return true;
  }
  if (r.Publica) n.verAplic = kVersaoAplicativo;
  if (r.NumerosComZeros) n.Numero = NumeroEscrito(&r, f.vNumeroLote);

  // Without a number the note's code (one below 1 stopped the note in ConferirNota).
  int64_t rps = c.Int("NumeroRPS");
  if (rps < 1) rps = f.vNotaServico;
  // The lot is the RPS number, the note's code without one: never 0.
  if (r.LoteDoRps) n.NumeroLote = IntToStr(rps);
  n.IdentificacaoRps = IdentificacaoRpsDoEnvio(f.vTipoNFSE, rps, c.Txt("SerieRPS"), f.vNotaServico);
  const TDateTime agora = f.Agora();
  if (r.Dsf) {
    n.SeriePrestacao = kSeriePrestacaoDsf;
    n.DataEmissaoRps = agora;
  }
  n.DataEmissao = agora;
  n.Competencia = agora;
  n.NaturezaOperacao = r.Natureza;
  if (r.Publica) {
    n.NaturezaOperacao = f.vRegime == "3" ? no101 : no107;
    if (f.vMunicipioIBGE == 4202008) n.NaturezaOperacao = no1;
  }
  if (r.Situacao1) n.Situacao = 1;

  const int64_t regime = c.Int("RegimeEspecialTributacao");
  if (regime >= 1 && regime <= 6)
    n.RegimeEspecialTributacao = static_cast<TnfseRegimeEspecialTributacao>(regime);
  else
    n.RegimeEspecialTributacao = r.RegimePadraoNenhum ? retNenhum : retMicroempresaMunicipal;

  if (r.OptanteDaNota)
    n.OptanteSimplesNacional = c.Txt("OptanteSimplesNacional") == "2" ? snNao : snSim;
  else
    n.OptanteSimplesNacional = f.vRegime == "3" ? snNao : snSim;
  n.IncentivadorCultural = snNao;
  if (r.DefineProducao) n.Producao = AAmbiente == taHomologacao ? snNao : snSim;
  n.StatusRps = srNormal;
  n.OutrasInformacoes.clear();

  // Amounts.
  TValores& v = n.Servico.Valores;
  v.ValorServicos = c.Valor("ValorServicos");
  v.ValorDeducoes = c.Valor("ValorDeducoes");
  v.ValorPis = c.Valor("ValorPIS");
  v.ValorCofins = c.Valor("ValorCOFINS");
  v.ValorInss = c.Valor("ValorINSS");
  v.ValorIr = c.Valor("ValorIR");
  v.ValorCsll = c.Valor("ValorCSLL");
  if (r.Dsf) n.Servico.Tributacao = ttTributavelSN;
  const bool retido = c.Int("ISSRetido") == 1;
  v.IssRetido = retido ? stRetencao : stNormal;
  v.ValorIssRetido = c.Valor("ValorISSRetido");
  v.OutrasRetencoes = c.Valor("OutrasRetencoes");
  v.DescontoIncondicionado = c.Valor("ValorDescontoIncondicionado");
  v.DescontoCondicionado = c.Valor("ValorDescontoCondicionado");
  v.Aliquota = c.Valor("AliquotaServicos");
  if (estabelecimentoMEEPP) {
    v.totTrib.indTotTrib = indSim;
    v.totTrib.pTotTribSN = v.Aliquota;
  }
  if (r.IssRetidoMovido && !retido) v.ValorIssRetido = 0;

  bool liquidoComDeducoes = false;
  switch (r.Valores) {
    case TRegraValores::Parceiro: {
      const bool deduz = f.vSALAO_PARCEIRO_NAO_DEDUZIR != "S";
      v.BaseCalculo = v.ValorServicos - (deduz ? v.ValorDeducoes : 0.0) - v.DescontoIncondicionado;
      if (!retido && !(r.SemIssMunicipio5106752 && f.vMunicipioIBGE == 5106752))
        v.ValorIss = RoundTo5(v.BaseCalculo * v.Aliquota / 100, -2);
      v.ValorLiquidoNfse = ValorLiquido(v, deduz);
      liquidoComDeducoes = deduz;
      break;
    }
    case TRegraValores::DeducoesFixas:
      DeducoesFixas(v);
      break;
    case TRegraValores::Agili: {
      const double baseNota = c.Valor("BaseCalculo");
      v.BaseCalculo = RoundTo5(baseNota, -2);
      const double iss = baseNota * v.Aliquota / 100;
      if (retido) {
        v.ValorIss = 0;
      } else {
        v.ValorIssRetido = 0;
        v.ValorIss = RoundTo5(iss, -2);
      }
      v.ValorLiquidoNfse = ValorLiquido(v, false);
      break;
    }
  }

  n.Servico.ResponsavelRetencao = r.ResponsavelReferencia ? (retido ? rtTomador : rtNenhum) : r.Responsavel;

  // Service codes and description.
  const std::string itemLista = c.Txt("ItemListaServico");
  const std::string cnae = c.Txt("CodigoCnae");
  if (!r.Dsf) n.Servico.ItemListaServico = r.ZeroItemLista ? "0" + itemLista : itemLista;
  if (r.Dsf)
    n.Servico.CodigoCnae = cnae + "00";
  else if (r.CnaeDoItemLista)
    n.Servico.CodigoCnae = itemLista;
  else if (r.CnaeSoEm5105259)
    n.Servico.CodigoCnae = c.Txt("CodigoMunicipioTomador") == "5105259" ? cnae : std::string();
  else if (!r.SemCnaeETributacao)
    n.Servico.CodigoCnae = cnae;
  if (!r.SemCnaeETributacao)
    n.Servico.CodigoTributacaoMunicipio = r.TributacaoDoItemLista ? itemLista : c.Txt("CodigoTributacaoMunicipio");
  const bool semDiscriminacao = r.SemDiscriminacao || (r.SemDiscriminacaoEm5107925 && f.vMunicipioIBGE == 5107925);
  if (!semDiscriminacao) {
    if (r.PrefixoServico && Utf8ToCodePoints(discriminacao).size() <= 10)
      n.Servico.Discriminacao = "SERVIÇO REALIZADO: " + discriminacao;
    else
      n.Servico.Discriminacao = discriminacao;
  }
  if (estabelecimentoMEEPP) n.Servico.CodigoTributacaoMunicipio.clear();
  n.Servico.CodigoMunicipio = IntToStr(f.vMunicipioIBGE);
  n.Servico.ExigibilidadeISS = exiExigivel;
  n.Servico.CodigoPais = r.CodigoPaisServico1058 ? 1058 : 0;
  if (!r.SemMunicipioIncidencia) n.Servico.MunicipioIncidencia = f.vMunicipioIBGE;

  // Items.
  if (itensPorParceiro) {
    ItensPorParceiro(n, itensParceiro, cnae);
  } else if (r.ItemUnico) {
    TItemServicoCollectionItem* item = n.Servico.ItemServico.New();
    item->Descricao = discriminacao;
    item->Quantidade = 1;
    item->ValorUnitario = v.ValorServicos;
    if (r.ItemComCnae) item->CodigoCnae = cnae;
    if (r.ItemComCodLCServ) item->CodLCServ = itemLista;
    if (r.ItemComValorTotal) item->ValorTotal = v.ValorServicos;
  }

  ConferirCalculados(f, n, liquidoComDeducoes);

  // Service provider.
  n.Prestador.IdentificacaoPrestador.SetCnpj(c.Txt("CnpjPrestador"));
  const std::string imPrestador = c.Txt("InscricaoMunicipalPrestador");
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal =
      r.Dsf ? fRetiraCaracter(imPrestador, {".", "-", "/"}) : imPrestador;
  n.Prestador.Endereco.CodigoMunicipio = c.Txt("MunicipioPrestacaoServico");
  n.Prestador.RazaoSocial = f.vRazaoSocial;
  AnotarRazaoSocial(f, c);

  // Taker.
  auto& tom = n.Tomador;
  tom.IdentificacaoTomador.CpfCnpj = DocumentoTomador(r, f, documentoTomador);
  if (r.Endereco == TRegraEndereco::GuardadoComDocumento && Empty(tom.IdentificacaoTomador.CpfCnpj)) return true;
  tom.IdentificacaoTomador.InscricaoMunicipal = c.Txt("InscricaoMunicipalTomador");
  tom.RazaoSocial = c.Txt("RazaoSocialTomador");
  if (*r.TipoLogradouro) tom.Endereco.TipoLogradouro = r.TipoLogradouro;
  auto& e = tom.Endereco;
  const std::string cidade = c.Txt("CodigoMunicipioTomador");
  if (r.Endereco == TRegraEndereco::Padroes) {
    auto ouPadrao = [](const std::string& s, const char* padrao) { return Empty(s) ? std::string(padrao) : s; };
    e.Endereco = ouPadrao(c.Txt("EnderecoTomador"), kNaoInformado);
    e.Numero = ouPadrao(numeroTomador, "s/n");
    e.Complemento = ouPadrao(c.Txt("ComplementoTomador"), kNaoInformado);
    e.Bairro = ouPadrao(c.Txt("BairroTomador"), kNaoInformado);
    e.CEP = ouPadrao(c.Txt("CepTomador"), "78000-000");
    e.UF = c.Txt("UfTomador");
    e.CodigoMunicipio = c.Int("CodigoMunicipioTomador") >= 1 ? cidade : IntToStr(f.vMunicipioIBGE);
  } else {
    e.Endereco = c.Txt("EnderecoTomador");
    e.Numero = numeroTomador;
    e.Complemento = c.Txt("ComplementoTomador");
    e.Bairro = c.Txt("BairroTomador");
    e.CEP = c.Txt("CepTomador");
    e.UF = c.Txt("UfTomador");
    e.CodigoMunicipio = cidade;
    if (r.Endereco == TRegraEndereco::GuardadoCidadeAlternativa && Empty(cidade))
      e.CodigoMunicipio = c.Txt("MunicipioPrestacaoServico");
  }
  if (!r.SemCodigoPaisTomador) e.CodigoPais = 1058;
  e.xPais = "BRASIL";
  tom.IdentificacaoTomador.InscricaoEstadual.clear();
  tom.Contato.Telefone = c.Txt("TelefoneTomador");
  tom.Contato.Email = c.Txt("EmailTomador");
  return true;
}

}  // namespace

}  // namespace quorvane
