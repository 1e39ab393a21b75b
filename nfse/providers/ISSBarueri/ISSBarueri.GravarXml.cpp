/*
 * Builds the fixed-width text lines of the "PMB002" remittance: record 2 and the record 3 lines
 * for one invoice through GerarXml, and the framing records 1 and 9 through static functions.
 * Values pass through shared helpers that fix their width, and NumeroOuMotivo and ValorOuMotivo
 * report a value that does not fit as a reason text. Two wrappers decide what follows: the static
 * Numero and Valor raise it, while NumeroRps and ValorRps store it in ListaDeErros and carry on
 * with zeros. Record 2, record 3 and the retentions total draw on the same Retencoes list, which
 * keeps them in agreement.
 */
#include "ISSBarueri.GravarXml.hpp"

#include <cmath>

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Line breaks of a value turned into ASubstituto (CR LF counts once).
std::string SemQuebras(std::string_view AValor, std::string_view ASubstituto) {
  // The pair goes first: replacing "\n" or "\r" before it would turn one CR LF into two
  // substitutes.
  std::string r = FastStringReplace(AValor, "\r\n", ASubstituto, rfReplaceAll);
  r = FastStringReplace(r, "\n", ASubstituto, rfReplaceAll);
  return FastStringReplace(r, "\r", ASubstituto, rfReplaceAll);
}

std::string Data(TDateTime AData) { return FormatDateTime("yyyymmdd", AData); }

constexpr int kCodigoPaisBrasil = 1058;

}  // namespace

std::string TNFSeW_ISSBarueri::Texto(std::string_view AValor, int ALargura) {
  return PadRight(SemQuebras(AValor, " "), ALargura);
}

// The value is trimmed, then tested for digits and for length. An empty value passes and comes
// back as zeros. A refused value also gives zeros, so the record keeps its width: for width 3,
// "23" gives "023", while "1058" gives "000" and a reason.
std::string TNFSeW_ISSBarueri::NumeroOuMotivo(std::string_view ACampo, std::string_view AValor, int ALargura,
                                              std::string& AMotivo) {
  const std::string v = Trim(AValor);
  AMotivo.clear();
  if (!v.empty() && !StrIsNumber(v))
    AMotivo = "Campo " + std::string(ACampo) + " não numérico: \"" + v + "\"";
  else if (static_cast<int>(v.size()) > ALargura)
    AMotivo = "Campo " + std::string(ACampo) + " com mais de " + std::to_string(ALargura) + " dígitos: " + v;
  return AMotivo.empty() ? PadLeft(v, ALargura, U'0') : std::string(static_cast<size_t>(ALargura), '0');
}

std::string TNFSeW_ISSBarueri::ValorOuMotivo(std::string_view ACampo, double AValor, int ALargura,
                                             std::string& AMotivo) {
  // The sign is tested on the rounded cents, so -0.001 counts as zero and is accepted. 1234.56
  // becomes 123456 and, at width 15, "000000000123456".
  const long long centavos = std::llround(AValor * 100.0);
  if (centavos < 0) {
    AMotivo = "Campo " + std::string(ACampo) + " negativo: " + std::to_string(centavos) + " centavos";
    return std::string(static_cast<size_t>(ALargura), '0');
  }
  return NumeroOuMotivo(ACampo, std::to_string(centavos), ALargura, AMotivo);
}

std::string TNFSeW_ISSBarueri::Numero(std::string_view ACampo, std::string_view AValor, int ALargura) {
  std::string motivo;
  std::string r = NumeroOuMotivo(ACampo, AValor, ALargura, motivo);
  // The zeros returned with a reason are discarded here; a record with a replaced value does not
  // leave this function.
  if (!motivo.empty()) throw ECampoPMB002(motivo);
  return r;
}

std::string TNFSeW_ISSBarueri::Valor(std::string_view ACampo, double AValor, int ALargura) {
  std::string motivo;
  std::string r = ValorOuMotivo(ACampo, AValor, ALargura, motivo);
  if (!motivo.empty()) throw ECampoPMB002(motivo);
  return r;
}

std::string TNFSeW_ISSBarueri::TextoRps(int APosicao, std::string_view ACampo, std::string_view AValor,
                                       int ALargura) {
  const std::string texto = SemQuebras(AValor, " ");
  // The length is measured after the line breaks are replaced, so the alert gives the size of the
  // text that is cut, with CR LF counted as one character.
  AlertarCorte("#" + std::to_string(APosicao), ACampo, "", ALargura, LengthNativeString(texto));
  return PadRight(texto, ALargura);
}

// The offsets are the running sum of the widths (75, 9, 30, 40, 40, 2, 8), 204 characters in
// total. They only name the field in alerts; the order of the appends places it. A changed width
// must be carried into the later offsets and into the callers' positions.
std::string TNFSeW_ISSBarueri::EnderecoRps(int APosicao, std::string_view ADe, const TEndereco& AEndereco) {
  const std::string de = " " + std::string(ADe);
  std::string r = TextoRps(APosicao, "Endereço" + de, AEndereco.Endereco, 75);
  r += TextoRps(APosicao + 75, "Número do Logradouro" + de, AEndereco.Numero, 9);
  r += TextoRps(APosicao + 84, "Complemento" + de, AEndereco.Complemento, 30);
  r += TextoRps(APosicao + 114, "Bairro" + de, AEndereco.Bairro, 40);
  r += TextoRps(APosicao + 154, "Cidade" + de, AEndereco.xMunicipio, 40);
  r += TextoRps(APosicao + 194, "UF" + de, AEndereco.UF, 2);
  r += TextoRps(APosicao + 196, "CEP" + de, AEndereco.CEP, 8);
  return r;
}

std::string TNFSeW_ISSBarueri::NumeroRps(std::string_view ACampo, std::string_view AValor, int ALargura) {
  std::string motivo;
  std::string r = NumeroOuMotivo(ACampo, AValor, ALargura, motivo);
  // Storing the reason instead of raising lets the rest of the record be checked in the same pass.
  if (!motivo.empty()) ListaDeErros.push_back(std::move(motivo));
  return r;
}

std::string TNFSeW_ISSBarueri::ValorRps(std::string_view ACampo, double AValor) {
  std::string motivo;
  std::string r = ValorOuMotivo(ACampo, AValor, 15, motivo);
  if (!motivo.empty()) ListaDeErros.push_back(std::move(motivo));
  return r;
}

// Code 23 gives "023"; 2496 gives "000" and an entry in ListaDeErros.
std::string TNFSeW_ISSBarueri::PaisTomador(int ACodigoPais) {
  // The nationality of a taker abroad: none for Brazil, nor for a country not given.
  if (ACodigoPais <= 0 || ACodigoPais == kCodigoPaisBrasil) return Texto("", 3);
  return NumeroRps("País do Tomador", std::to_string(ACodigoPais), 3);
}

std::vector<TNFSeW_ISSBarueri::TRetencao> TNFSeW_ISSBarueri::Retencoes(const TNFSe& ANFSe) {
  const TValores& v = ANFSe.Servico.Valores;
  std::vector<TRetencao> r;
  auto incluir = [&](const char* Codigo, TnfseSimNao Retido, double Valor) {
    if (Retido == snSim && Valor > 0) r.push_back({Codigo, Valor});
  };
  incluir("01", v.RetidoIr, v.ValorIr);
  incluir("02", v.RetidoPis, v.ValorPis);
  incluir("03", v.RetidoCofins, v.ValorCofins);
  incluir("04", v.RetidoCsll, v.ValorCsll);
  return r;
}

double TNFSeW_ISSBarueri::TotalRetencoes(const TNFSe& ANFSe) {
  long long centavos = 0;
  // Each amount is rounded before it is added, as in its record 3 line. Two retentions of 1.004
  // total 2.00, matching two lines of 1.00; rounding their sum, 2.008, would give 2.01.
  for (const TRetencao& r : Retencoes(ANFSe)) centavos += std::llround(r.Valor * 100.0);
  return static_cast<double>(centavos) / 100.0;
}

std::string TNFSeW_ISSBarueri::IdentificacaoRemessa(const TNFSe& ANFSe, TDateTime AAgora) {
  // Eight date digits and three of milliseconds fill the 11 positions of record 1. This test comes
  // first, so a cancelled RPS ignores an IdentificacaoRemessa it already holds.
  if (ANFSe.StatusRps == srCancelado) return FormatDateTime("yyyymmddzzz", AAgora);
  return ANFSe.IdentificacaoRemessa.empty() ? ANFSe.IdentificacaoRps.Numero : ANFSe.IdentificacaoRemessa;
}

std::string TNFSeW_ISSBarueri::Registro1(std::string_view AInscricaoMunicipal, std::string_view AIdentificacaoRemessa) {
  return "1" + Texto(AInscricaoMunicipal, 7) + "PMB002" +
         Numero("Identificação da Remessa", AIdentificacaoRemessa, 11);
}

std::string TNFSeW_ISSBarueri::Registro9(int ATotalLinhas, double ATotalServicos, double ATotalRetencoes) {
  // The line count is a text field, padded with blanks on the right, unlike the two amounts. A
  // negative total raises ECampoPMB002.
  return "9" + Texto(std::to_string(ATotalLinhas), 7) + Valor("Valor Total dos Serviços", ATotalServicos) +
         Valor("Valor Total das Retenções", ATotalRetencoes);
}

// The result is true even when fields were refused, so the caller has to look at ListaDeErros.
// Clearing it first keeps errors of an earlier run out of this one.
bool TNFSeW_ISSBarueri::GerarXml() {
  IniciarTexto("TNFSeW_ISSBarueri");
  ListaDeErros.clear();
  GerarRegistroTipo2();
  GerarRegistroTipo3();
  return true;
}

// Fields are placed only by the order and width of the appends. The numbers given to TextoRps and
// EnderecoRps are one-based positions used in alerts, so inserting or resizing a field means
// correcting those after it.
void TNFSeW_ISSBarueri::GerarRegistroTipo2() {
  const TNFSe& n = *NFSe;
  const TDadosServico& s = n.Servico;
  const TEndereco& es = s.Endereco;
  const TDadosTomador& t = n.Tomador;
  const TEndereco& et = t.Endereco;
  const bool cancelado = n.StatusRps == srCancelado;

  std::string l;
  l.reserve(2048);
  l += "2";
  l += "RPS  ";
  l += TextoRps(7, "Série do RPS", n.IdentificacaoRps.Serie, 4);
  l += Texto("", 5);
  // Three fixed zeros and seven digits make a field of ten: RPS 1234 gives "0000001234", and a
  // number of eight digits is an error.
  l += "000" + NumeroRps("Número do RPS", n.IdentificacaoRps.Numero, 7);
  l += Data(n.DataEmissaoRps);
  l += "000000";  // the service takes the day only
  l += cancelado ? "C" : "E";
  // From here to the cancellation description, an RPS that is not cancelled writes blanks of the
  // same width, which keeps the later fields in place.
  l += TextoRps(41, "Código do Motivo de Cancelamento", cancelado ? n.CodigoCancelamento : "", 2);
  l += TextoRps(43, "Número da NF-e", cancelado ? n.Numero : "", 7);
  l += TextoRps(50, "Série da NF-e", cancelado ? n.SeriePrestacao : "", 5);
  l += Texto(cancelado ? Data(n.DataEmissao) : "", 8);
  l += TextoRps(63, "Descrição do Cancelamento", cancelado ? n.MotivoCancelamento : "", 180);
  l += TextoRps(243, "Código do Serviço", s.CodigoTributacaoMunicipio, 9);
  l += s.LocalPrestacao == lpForaMunicipio ? "2" : "1";
  l += s.PrestadoEmViasPublicas ? "1" : "2";
  l += EnderecoRps(254, "do Serviço Prestado", es);
  l += "000001";  // the quantity: the value below is the whole service
  l += ValorRps("Valor do Serviço", s.Valores.ValorServicos);
  l += Texto("", 5);
  l += ValorRps("Valor Total das Retenções", TotalRetencoes(n));
  const std::string documento = OnlyNumber(t.IdentificacaoTomador.CpfCnpj);
  // Eleven digits or more give "2"; a shorter or missing document gives "1".
  l += documento.size() > 10 ? "2" : "1";
  l += PaisTomador(et.CodigoPais);
  l += "2";
  // This limit is one digit higher than the one above: a CPF (11 digits) gives "1" and a CNPJ (14)
  // gives "2".
  l += documento.size() > 11 ? "2" : "1";
  l += PadLeft(documento, 14);
  l += TextoRps(519, "Nome ou Razão Social do Tomador", t.RazaoSocial, 60);
  l += EnderecoRps(579, "do Tomador", et);
  l += TextoRps(783, "Email do Tomador", t.Contato.Email, 152);
  l += Texto("", 36);
  // The breaks must become "|" before TextoRps receives the text, since it would turn them into
  // blanks.
  l += TextoRps(971, "Discriminação do Serviço", SemQuebras(TrocarQuebraDeLinha(s.Discriminacao), kQuebraDeLinha),
                1000);
  ConteudoTxtLinhas.push_back(std::move(l));
}

// An invoice without retentions adds no line. An IRRF of 50.00 gives "301000000000005000": type,
// code and 15 digits of cents.
void TNFSeW_ISSBarueri::GerarRegistroTipo3() {
  for (const TRetencao& r : Retencoes(*NFSe))
    ConteudoTxtLinhas.push_back(std::string("3") + r.Codigo + ValorRps("Outros Valores " + std::string(r.Codigo), r.Valor));
}

}  // namespace vexa
