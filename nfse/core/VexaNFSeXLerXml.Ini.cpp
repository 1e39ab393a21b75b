// Part of the unit VexaNFSeXLerXml: reading an invoice back from the RPS INI form.
//
// The reading fills the invoice it is given without clearing it: a section that is
// present sets every field it carries (a missing key gives the field's default), a
// section that is absent leaves its fields alone, and list sections append.

#include "VexaBase.hpp"
#include "VexaClock.hpp"
#include "VexaDFeUtil.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// The marker that a sentinel key gives when it is missing.
constexpr std::string_view kFim = "FIM";

// Runs a conversion and drops its success flag, so a text outside the table gives whatever the
// conversion returns for it, with no alert. LerCodigo is the counterpart for codes whose failure
// has to be reported. The defaults that callers pass, such as "N" or "2", are converted just like
// a code read from the INI.
template <class T>
T Modelo(T (*conversao)(bool&, std::string_view), std::string_view Texto) {
  bool ok = false;
  return conversao(ok, Texto);
}

// A district name that arrived as UTF-8 bytes read one character per byte ("SÃ£o")
// becomes its proper text; any other text stays as it is.
std::string CorrigirUtf8DuploBairro(const std::string& Valor) {
  // For "SÃ£o" the conversion gives the bytes 53 C3 A3 6F, which are the UTF-8 form of "São". A
  // name that was right already, "São", gives 53 E3 6F.
  const std::string ansi = NativeStringToAnsi(Valor);
  // Equal texts mean that there was nothing to convert, as with plain ASCII. The way back rejects
  // a text with characters the one-byte set cannot hold, which the conversion would lose.
  if (ansi == Valor || AnsiToNativeString(ansi) != Valor) return Valor;
  // This test separates the two cases: C3 A3 is a valid UTF-8 pair, so the bytes are taken as the
  // repaired name, while E3 followed by 6F is not, so the correct name is returned unchanged.
  return IsValidUtf8(ansi) ? ansi : Valor;
}

}  // namespace

// A missing key and a text that is no number both end as 0, so callers cannot tell them from a
// stated 0.
double TLeitorSecao::Valor(std::string_view Chave) const { return StringToFloatDef(Texto(Chave), 0); }
// The fallback 0 is assigned like any date and so replaces what the field held; DataSePreenchida
// is the form that spares the field.
TDateTime TLeitorSecao::DataHoraDef(std::string_view Chave) const { return StringToDateTimeDef(Texto(Chave), 0); }
// The result tells whether the key was filled, not whether the date could be read: a filled but
// unreadable text sets Campo to 0 and still returns true.
bool TLeitorSecao::DataSePreenchida(std::string_view Chave, TDateTime& Campo) const {
  const std::string v = Texto(Chave);
  if (v.empty()) return false;
  Campo = StringToDateTimeDef(v, 0);
  return true;
}

// ---------------------------------------------------------------------------
// Loading and helpers

void TNFSeRClass::CarregarIni(TMemIniFile& AINIRec) const {
  // The file name wins: when ArquivoIni is filled, the text in Arquivo is not looked at.
  if (!ArquivoIni.empty())
    LerIniArquivo(ArquivoIni, AINIRec);
  else
    LerIniString(Arquivo, AINIRec);
}

// The section readers reach the provider through this check, so one that is called on its own
// without a provider raises instead of following a null pointer.
IVexaNFSeXProvider& TNFSeRClass::ProvedorIni() const {
  if (!FProvider) throw EVexaNFSeException("Nenhum provedor selecionado");
  return *FProvider;
}

// The same guard for the invoice, which the reader fills through a pointer and does not create.
TNFSe& TNFSeRClass::NFSeIni() const {
  if (!NFSe) throw EVexaNFSeException("Nenhuma NFS-e informada");
  return *NFSe;
}

// A Relogio, when set, replaces the system clock, which makes the due dates that default to the
// current time repeatable. The qualified name picks the free function.
TDateTime TNFSeRClass::Agora() const { return Relogio ? Relogio->Now() : vexa::Now(); }

// Builds the name of a numbered section: Itens, 7 and three digits give Itens007. The width is
// part of the name, so a section written as Itens7 is not the one looked for.
std::string TNFSeRClass::NomeSecaoIni(std::string_view Prefixo, int Numero, int Digitos) {
  return std::string(Prefixo) + IntToStrZero(Numero, Digitos);
}

namespace {
// The last number a list section of Digitos digits can carry.
int UltimoNumero(int Digitos) {
  // Multiplies by 10 once for each digit and takes 1 off: three digits give 1000 - 1 = 999, one
  // digit gives 9. Ten digits would overflow a 32-bit int; the lists here use one to three.
  int m = 1;
  for (int i = 0; i < Digitos; ++i) m *= 10;
  return m - 1;
}
}  // namespace

// Applies the whole INI to the invoice, one section or list at a time. The result is true whenever
// the method returns; a missing provider or invoice leaves by exception. An INI with none of the
// known sections also gives true and changes nothing.
bool TNFSeRClass::LerIniRps(TMemIniFile& AINIRec) {
  // This call and the next are made for their checks alone. They come before the first section, so
  // that a missing provider cannot surface halfway, with the invoice partly filled.
  ProvedorIni();
  NFSeIni();
  LerIniIdentificacaoNFSe(AINIRec);
  LerIniIdentificacaoRps(AINIRec);
  LerIniRpsSubstituido(AINIRec);
  LerIniNFSeSubstituicao(AINIRec);
  LerIniNFSeCancelamento(AINIRec);
  LerIniPrestador(AINIRec);
  LerIniTomador(AINIRec);
  LerIniIntermediario(AINIRec);
  LerIniTransportadora(AINIRec);
  LerIniConstrucaoCivil(AINIRec);
  LerIniServico(AINIRec);
  // The lists do not depend on the section Servico: deductions, taxes and items are added to the
  // service even when the INI has no section of that name.
  LerIniDeducoes(AINIRec);
  LerIniImpostos(AINIRec);
  LerIniDespesas(AINIRec);
  LerIniGenericos(AINIRec);
  LerIniEmails(AINIRec);
  LerIniQuartos(AINIRec);
  LerIniItens(AINIRec);
  LerIniComercioExterior(AINIRec);
  LerIniLocacaoSubLocacao(AINIRec);
  LerIniEvento(AINIRec);
  LerIniRodoviaria(AINIRec);
  LerIniInformacoesComplementares(AINIRec);
  LerIniValores(AINIRec);
  LerIniValoresNFSe(AINIRec);
  LerIniDocumentosDeducoes(AINIRec);
  LerIniTribMun(AINIRec);
  LerIniTribFederal(AINIRec);
  LerIniTotTrib(AINIRec);
  LerIniCondicaoPagamento(AINIRec);
  LerIniOrgaoGerador(AINIRec);
  LerIniParcelas(AINIRec);
  return true;
}

// ---------------------------------------------------------------------------
// Document, identification and parties

void TNFSeRClass::LerIniIdentificacaoNFSe(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "IdentificacaoNFSe");
  // Without this test a missing section would reset its fields to the defaults, since the
  // assignments below run whether or not the keys exist. The readers of single sections all begin
  // this way.
  if (!s.Existe()) return;
  auto& p = ProvedorIni();
  TNFSe& n = NFSeIni();
  // Required by the provider's conversions but not read afterwards, so a code the provider does
  // not know takes the conversion's own result without an alert. The same holds for ok in the
  // readers below.
  bool ok = false;
  // Has to come before the document code, which is generated from it. A number that is not numeric
  // enters that step as 0, while this field keeps the text.
  n.Numero = s.Texto("Numero");
  // A random document code that differs from the number.
  n.cNFSe = static_cast<int>(GerarCodigoDFe(StrToInt64Def(n.Numero, 0), 8));
  n.NumeroLote = s.Texto("NumeroLote");
  n.SituacaoNfse = Modelo(StrToStatusNFSe, s.Texto("StatusNFSe"));
  n.CodigoVerificacao = s.Texto("CodigoVerificacao");
  // The writer takes the key from the NFS-e identifier; the RPS identifier receives it
  // as well, so that an RPS read from INI is named after it.
  n.InfID.ID = s.Texto("ID");
  n.infNFSe.ID = n.InfID.ID;
  n.NfseSubstituida = s.Texto("NfseSubstituida");
  n.NfseSubstituidora = s.Texto("NfseSubstituidora");
  n.ValorCredito = s.Valor("ValorCredito");
  n.ChaveAcesso = s.Texto("ChaveAcesso");
  n.Link = s.Texto("Link");
  n.DescricaoCodigoTributacaoMunicipio = s.Texto("DescricaoCodigoTributacaoMunicipio");
  n.refNF = s.Texto("refNF");
  // This field and EmpreitadaGlobal, Canhoto and Transacao state a default code, so a missing key
  // is converted as that code and not as an empty text.
  n.TipoEmissao = Modelo(StrToTipoEmissao, s.Texto("TipoEmissao", "N"));
  n.EmpreitadaGlobal = Modelo(StrToEmpreitadaGlobal, s.Texto("EmpreitadaGlobal", "2"));
  n.ModeloNFSe = s.Texto("ModeloNFSe");
  n.Canhoto = Modelo(StrToCanhoto, s.Texto("Canhoto", "0"));
  n.Assinatura = s.Texto("Assinatura");
  n.Transacao = p.StrToSimNao(ok, s.Texto("Transacao", "1"));
}

// Fills fields of the invoice itself and, in IdentificacaoRps, the number, series and type. Numero
// and Serie fall back to "0" rather than to an empty text, and Tipo to "1".
void TNFSeRClass::LerIniIdentificacaoRps(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "IdentificacaoRps");
  if (!s.Existe()) return;
  auto& p = ProvedorIni();
  TNFSe& n = NFSeIni();
  bool ok = false;
  n.SituacaoTrib = p.StrToSituacaoTrib(ok, s.Texto("SituacaoTrib", "tp"));
  n.Producao = p.StrToSimNao(ok, s.Texto("Producao", "1"));
  n.StatusRps = p.StrToStatusRPS(ok, s.Texto("Status", "1"));
  // An INI value takes up one line, so a text of several lines arrives with its breaks encoded and
  // is restored here.
  n.OutrasInformacoes = RestaurarQuebras(s.Texto("OutrasInformacoes"));
  // The end mark serves here to detect a missing key, in which case the field keeps its value,
  // unlike the other codes of this section. A key that is present but empty still goes to the
  // conversion.
  const std::string tipoTrib = s.Texto("TipoTributacaoRps", kFim);
  if (tipoTrib != kFim) n.TipoTributacaoRPS = p.StrToTipoTributacaoRPS(ok, tipoTrib);
  n.Situacao = s.Inteiro("Situacao");
  n.TipoRecolhimento = s.Texto("TipoRecolhimento");
  n.SeriePrestacao = s.Texto("SeriePrestacao");
  n.IdentificacaoRemessa = s.Texto("IdentificacaoRemessa");
  n.IdentificacaoRps.Numero = s.Texto("Numero", "0");
  n.IdentificacaoRps.Serie = s.Texto("Serie", "0");
  n.IdentificacaoRps.Tipo = p.StrToTipoRPS(ok, s.Texto("Tipo", "1"));
  // Dates: a missing or empty key leaves the field as it is.
  auto data = [&](std::string_view chave, TDateTime& campo) {
    // The lambda returns whether the key was filled, which the RPS date below depends on. A filled
    // text that cannot be read as a date sets the field to 0.
    const std::string v = s.Texto(chave);
    if (!v.empty()) campo = StringToDateTimeDef(v, 0);
    return !v.empty();
  };
  // Read first, because the next statement may copy it.
  data("DataEmissao", n.DataEmissao);
  // Without a date of its own the RPS takes the issue date, even over one the invoice already
  // held. With DataEmissao 10/03/2025 and no DataEmissaoRps, both fields end as 10/03/2025. If
  // both keys are missing, the copy comes from the DataEmissao already in the invoice.
  if (!data("DataEmissaoRps", n.DataEmissaoRps)) n.DataEmissaoRps = n.DataEmissao;
  data("Competencia", n.Competencia);
  data("Vencimento", n.Vencimento);
  data("DataPagamento", n.DataPagamento);
  data("dhRecebimento", n.dhRecebimento);
  n.NaturezaOperacao = Modelo(StrToNaturezaOperacao, s.Texto("NaturezaOperacao", "0"));
  // These figures belong to the invoice. Servico has its own ValorCargaTributaria and
  // PercentualCargaTributaria, read from its own section, and neither pair fills the other.
  n.PercentualCargaTributaria = s.Valor("PercentualCargaTributaria");
  n.ValorCargaTributaria = s.Valor("ValorCargaTributaria");
  n.PercentualCargaTributariaMunicipal = s.Valor("PercentualCargaTributariaMunicipal");
  n.ValorCargaTributariaMunicipal = s.Valor("ValorCargaTributariaMunicipal");
  n.PercentualCargaTributariaEstadual = s.Valor("PercentualCargaTributariaEstadual");
  n.ValorCargaTributariaEstadual = s.Valor("ValorCargaTributariaEstadual");
  // Without the key the invoice gets this fixed text instead of an empty one.
  n.verAplic = s.Texto("verAplic", "VexaNFSeX-1.00");
  n.tpEmit = Modelo(StrTotpEmit, s.Texto("tpEmit", "1"));
  n.RegRec = Modelo(StrToRegRec, s.Texto("RegRec"));
  n.FrmRec = Modelo(StrToFrmRec, s.Texto("FrmRec"));
  n.InformacoesComplementares = s.Texto("InformacoesComplementares");
  n.EqptoRecibo = s.Texto("EqptoRecibo");
  n.TipoNota = s.Inteiro("TipoNota");
  n.SiglaUF = s.Texto("SiglaUF");
  n.EspecieDocumento = s.Inteiro("EspecieDocumento");
  n.SerieTalonario = s.Inteiro("SerieTalonario");
  n.FormaPagamento = s.Inteiro("FormaPagamento");
  n.NumeroParcelas = s.Inteiro("NumeroParcelas");
  n.id_sis_legado = s.Inteiro("id_sis_legado");
  // No default code is given, so a missing key sends an empty text to the provider's conversion,
  // and its answer for that decides the field.
  n.DeducaoMateriais = p.StrToSimNao(ok, s.Texto("DeducaoMateriais"));
}

// Numero and Serie have no "0" fallback here, unlike in IdentificacaoRps, so a missing key leaves
// them empty instead of naming an RPS 0.
void TNFSeRClass::LerIniRpsSubstituido(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "RpsSubstituido");
  if (!s.Existe()) return;
  bool ok = false;
  auto& r = NFSeIni().RpsSubstituido;
  r.Numero = s.Texto("Numero");
  r.Serie = s.Texto("Serie");
  r.Tipo = ProvedorIni().StrToTipoRPS(ok, s.Texto("Tipo", "1"));
}

void TNFSeRClass::LerIniNFSeSubstituicao(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "NFSeSubstituicao");
  if (!s.Existe()) return;
  auto& sb = NFSeIni().subst;
  sb.chSubstda = s.Texto("chSubstda");
  // Read with LerCodigo and not with Modelo, so a reason outside the table is reported and ends as
  // cmNenhum, never as another valid reason.
  sb.cMotivo = LerCodigo(StrTocMotivo, "cMotivo", s.Texto("cMotivo"), cmNenhum);
  sb.xMotivo = s.Texto("xMotivo");
}

// Spreads one section over two places: reason and justification go to the invoice itself, the
// identification of the NFS-e to the request inside NfseCancelamento.
void TNFSeRClass::LerIniNFSeCancelamento(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "NFSeCancelamento");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  auto& c = n.NfseCancelamento;
  n.MotivoCancelamento = s.Texto("MotivoCancelamento");
  n.JustificativaCancelamento = s.Texto("JustificativaCancelamento");
  n.CodigoCancelamento = s.Texto("CodigoCancelamento");
  c.Pedido.IdentificacaoNfse.Numero = s.Texto("NumeroNFSe");
  c.Pedido.IdentificacaoNfse.Cnpj = s.Texto("CNPJ");
  c.Pedido.IdentificacaoNfse.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
  c.Pedido.IdentificacaoNfse.CodigoMunicipio = s.Texto("CodigoMunicipio");
  // Two similar keys are in use: CodigoCancelamento fills the field of the invoice, CodCancel the
  // one of the request. Neither stands in for the other when it is missing.
  c.Pedido.CodigoCancelamento = s.Texto("CodCancel");
  c.Sucesso = s.Flag("Sucesso");
  c.DataHora = s.DataHoraIni("DataHora");
}

// The section covers more than the registration data: the tax regime and the Simples Nacional
// options go to fields of the invoice, the rest to Prestador.
void TNFSeRClass::LerIniPrestador(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Prestador");
  if (!s.Existe()) return;
  auto& p = ProvedorIni();
  TNFSe& n = NFSeIni();
  auto& pr = n.Prestador;
  auto& id = pr.IdentificacaoPrestador;
  bool ok = false;
  n.RegimeEspecialTributacao = p.StrToRegimeEspecialTributacao(ok, s.Texto("Regime", "0"));
  // The key OptanteSN fills OptanteSimplesNacional, while the field n.OptanteSN is filled by the
  // next line from opSimpNac. Key and field of the same name do not belong together here.
  n.OptanteSimplesNacional = p.StrToSimNao(ok, s.Texto("OptanteSN", "1"));
  n.OptanteSN = LerCodigo(StrToOptanteSN, "opSimpNac", s.Texto("opSimpNac"), osnNenhum);
  n.OptanteMEISimei = p.StrToSimNao(ok, s.Texto("OptanteMEISimei"));
  n.DataOptanteSimplesNacional = s.DataHoraIni("DataOptanteSimplesNacional");
  pr.crc = s.Texto("crc");
  pr.crc_estado = s.Texto("crc_estado");
  n.IncentivadorCultural = p.StrToSimNao(ok, s.Texto("IncentivadorCultural", "1"));
  id.CpfCnpj = s.Texto("CNPJ");
  id.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
  // A code outside the table states nothing: not stated, with an alert.
  if (!s.Texto("RegimeApuracaoSN").empty())
    n.RegimeApuracaoSN = LerCodigo(StrToRegimeApuracaoSN, "RegimeApuracaoSN", s.Texto("RegimeApuracaoSN"), raNenhum);
  id.InscricaoEstadual = s.Texto("InscricaoEstadual");
  id.Nif = s.Texto("NIF");
  // Converted without an alert for an unknown code, whereas the cNaoNIF of the IBS/CBS groups goes
  // through LerNaoNIF, which reports it.
  id.cNaoNIF = Modelo(StrToNaoNIF, s.Texto("cNaoNIF", "0"));
  id.CAEPF = s.Texto("CAEPF");
  id.Tipo = p.StrToTipoPessoa(ok, s.Texto("TipoPessoa"));
  // The numeric state code is derived from the key UF, with SP (35) for a missing key. Endereco.UF
  // below takes the same key without that default, so the two fields can differ.
  pr.cUF = UFparaCodigoUF(s.Texto("UF", "SP"));
  pr.RazaoSocial = s.Texto("RazaoSocial");
  pr.NomeFantasia = s.Texto("NomeFantasia");
  pr.Endereco.TipoLogradouro = s.Texto("TipoLogradouro");
  pr.Endereco.Endereco = s.Texto("Logradouro");
  pr.Endereco.Numero = s.Texto("Numero");
  pr.Endereco.Complemento = s.Texto("Complemento");
  // The repair is made for this one field of the address; the other texts, and the districts of
  // the other parties, are taken as they come.
  pr.Endereco.Bairro = CorrigirUtf8DuploBairro(s.Texto("Bairro"));
  pr.Endereco.CodigoMunicipio = s.Texto("CodigoMunicipio");
  pr.Endereco.xMunicipio = s.Texto("xMunicipio");
  pr.Endereco.UF = s.Texto("UF");
  pr.Endereco.CodigoPais = s.Inteiro("CodigoPais");
  pr.Endereco.xPais = s.Texto("xPais");
  pr.Endereco.CEP = s.Texto("CEP");
  pr.Contato.DDD = s.Texto("DDD");
  pr.Contato.Telefone = s.Texto("Telefone");
  pr.Contato.Email = s.Texto("Email");
  pr.Contato.xSite = s.Texto("xSite");
  pr.Anexo = s.Texto("Anexo");
  pr.ValorReceitaBruta = s.Valor("ValorReceitaBruta");
  // A missing or unreadable date becomes 0 and replaces one the invoice already had.
  pr.DataInicioAtividade = s.DataHoraDef("DataInicioAtividade");
}

void TNFSeRClass::LerIniTomador(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Tomador");
  if (!s.Existe()) return;
  auto& p = ProvedorIni();
  auto& t = NFSeIni().Tomador;
  auto& id = t.IdentificacaoTomador;
  bool ok = false;
  id.Tipo = p.StrToTipoPessoa(ok, s.Texto("Tipo", "1"));
  // The key is CNPJCPF here and for Intermediario, while the section Prestador uses CNPJ.
  id.CpfCnpj = s.Texto("CNPJCPF");
  id.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
  id.Nif = s.Texto("NIF");
  id.cNaoNIF = Modelo(StrToNaoNIF, s.Texto("cNaoNIF", "0"));
  id.CAEPF = s.Texto("CAEPF");
  id.DocEstrangeiro = s.Texto("DocEstrangeiro");
  id.InscricaoEstadual = s.Texto("InscricaoEstadual");
  t.RazaoSocial = s.Texto("RazaoSocial");
  t.NomeFantasia = s.Texto("NomeFantasia");
  t.Endereco.EnderecoInformado = p.StrToSimNaoOpc(ok, s.Texto("EnderecoInformado"));
  t.Endereco.TipoLogradouro = s.Texto("TipoLogradouro");
  t.Endereco.Endereco = s.Texto("Logradouro");
  t.Endereco.Numero = s.Texto("Numero");
  t.Endereco.Complemento = s.Texto("Complemento");
  t.Endereco.Bairro = s.Texto("Bairro");
  t.Endereco.TipoBairro = s.Texto("TipoBairro");
  t.Endereco.CodigoMunicipio = s.Texto("CodigoMunicipio");
  t.Endereco.xMunicipio = s.Texto("xMunicipio");
  t.Endereco.UF = s.Texto("UF");
  t.Endereco.CodigoPais = s.Inteiro("CodigoPais");
  t.Endereco.CEP = s.Texto("CEP");
  t.Endereco.PontoReferencia = s.Texto("PontoReferencia");
  t.Endereco.xPais = s.Texto("xPais");
  t.Contato.DDD = s.Texto("DDD");
  t.Contato.TipoTelefone = s.Texto("TipoTelefone");
  t.Contato.Telefone = s.Texto("Telefone");
  t.Contato.Email = s.Texto("Email");
  // This flag and the next differ in their default: with both keys missing, AtualizaTomador is
  // converted from "1" and TomadorExterior from "2".
  t.AtualizaTomador = p.StrToSimNao(ok, s.Texto("AtualizaTomador", "1"));
  t.TomadorExterior = p.StrToSimNao(ok, s.Texto("TomadorExterior", "2"));
}

void TNFSeRClass::LerIniIntermediario(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Intermediario");
  if (!s.Existe()) return;
  auto& i = NFSeIni().Intermediario;
  bool ok = false;
  i.Identificacao.CpfCnpj = s.Texto("CNPJCPF");
  i.Identificacao.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
  i.Identificacao.Nif = s.Texto("NIF");
  i.Identificacao.cNaoNIF = Modelo(StrToNaoNIF, s.Texto("cNaoNIF", "0"));
  i.Identificacao.CAEPF = s.Texto("CAEPF");
  i.RazaoSocial = s.Texto("RazaoSocial");
  // Belongs to the intermediary alone and has no default code. The setting of the service values
  // is read from ISSRetido in the section Valores, with "0" for a missing key.
  i.IssRetido = ProvedorIni().StrToSituacaoTributaria(ok, s.Texto("IssRetido"));
  i.Endereco.Endereco = s.Texto("Logradouro");
  i.Endereco.Numero = s.Texto("Numero");
  i.Endereco.Complemento = s.Texto("Complemento");
  i.Endereco.Bairro = s.Texto("Bairro");
  i.Endereco.CodigoMunicipio = s.Texto("CodigoMunicipio");
  i.Endereco.xMunicipio = s.Texto("xMunicipio");
  i.Endereco.UF = s.Texto("UF");
  i.Endereco.CodigoPais = s.Inteiro("CodigoPais");
  i.Endereco.CEP = s.Texto("CEP");
  i.Endereco.xPais = s.Texto("xPais");
  i.Contato.Telefone = s.Texto("Telefone");
  i.Contato.Email = s.Texto("Email");
}

void TNFSeRClass::LerIniTransportadora(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Transportadora");
  if (!s.Existe()) return;
  auto& t = NFSeIni().Transportadora;
  t.xNomeTrans = s.Texto("xNomeTrans");
  t.xCpfCnpjTrans = s.Texto("xCpfCnpjTrans");
  t.xInscEstTrans = s.Texto("xInscEstTrans");
  t.xPlacaTrans = s.Texto("xPlacaTrans");
  t.xEndTrans = s.Texto("xEndTrans");
  // An integer, while the addresses of the parties keep CodigoMunicipio as text.
  t.cMunTrans = s.Inteiro("cMunTrans");
  t.xMunTrans = s.Texto("xMunTrans");
  t.xUFTrans = s.Texto("xUFTrans");
  t.xPaisTrans = s.Texto("xPaisTrans");
  t.vTipoFreteTrans = Modelo(StrToTipoFrete, s.Texto("vTipoFreteTrans"));
}

// Copies each identification of the work that the INI states, without choosing among them or
// requiring one. No municipality code is read for the address, only the name in xMunicipio.
void TNFSeRClass::LerIniConstrucaoCivil(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "ConstrucaoCivil");
  if (!s.Existe()) return;
  auto& c = NFSeIni().ConstrucaoCivil;
  c.CodigoObra = s.Texto("CodigoObra");
  c.Art = s.Texto("Art");
  c.nCei = s.Texto("nCei");
  c.nProj = s.Texto("nProj");
  c.nMatri = s.Texto("nMatri");
  c.nNumeroEncapsulamento = s.Texto("nNumeroEncapsulamento");
  c.inscImobFisc = s.Texto("inscImobFisc");
  c.Endereco.CEP = s.Texto("CEP");
  c.Endereco.xMunicipio = s.Texto("xMunicipio");
  c.Endereco.UF = s.Texto("UF");
  c.Endereco.Endereco = s.Texto("Logradouro");
  c.Endereco.Numero = s.Texto("Numero");
  c.Endereco.Complemento = s.Texto("Complemento");
  c.Endereco.Bairro = s.Texto("Bairro");
}

// ---------------------------------------------------------------------------
// Service and lists

void TNFSeRClass::LerIniServico(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Servico");
  if (!s.Existe()) return;
  auto& p = ProvedorIni();
  auto& sv = NFSeIni().Servico;
  bool ok = false;
  // Used for the two long texts, Discriminacao and Descricao. It puts line breaks back rather than
  // taking them out, whatever its name suggests.
  auto semQuebra = [&](std::string_view chave) {
    return RestaurarQuebras(s.Texto(chave));
  };
  sv.ItemListaServico = s.Texto("ItemListaServico");
  sv.xItemListaServico = s.Texto("xItemListaServico");
  sv.CodigoCnae = s.Texto("CodigoCnae");
  sv.CodigoTributacaoMunicipio = s.Texto("CodigoTributacaoMunicipio");
  sv.xCodigoTributacaoMunicipio = s.Texto("xCodigoTributacaoMunicipio");
  sv.Discriminacao = semQuebra("Discriminacao");
  sv.Descricao = semQuebra("Descricao");
  sv.CodigoMunicipio = s.Texto("CodigoMunicipio");
  sv.CodigoPais = s.Inteiro("CodigoPais");
  sv.xPais = s.Texto("xPais");
  sv.ExigibilidadeISS = p.StrToExigibilidadeISS(ok, s.Texto("ExigibilidadeISS", "1"));
  sv.IdentifNaoExigibilidade = s.Texto("IdentifNaoExigibilidade");
  // An integer, whereas MunicipioPrestacaoServico below is a text, so comparing the two places
  // needs a conversion.
  sv.MunicipioIncidencia = s.Inteiro("MunicipioIncidencia");
  sv.xMunicipioIncidencia = s.Texto("xMunicipioIncidencia");
  sv.NumeroProcesso = s.Texto("NumeroProcesso");
  // The next statement also writes to the provider's configuration, which is not part of the
  // invoice: reading another invoice with the same provider changes the setting again, and an INI
  // without the section Servico leaves it as the previous reading set it.
  sv.MunicipioPrestacaoServico = s.Texto("MunicipioPrestacaoServico");
  // The place of the service is printed only when the INI names one.
  p.GetConfigGeral().ImprimirLocalPrestServ = !Trim(sv.MunicipioPrestacaoServico).empty();
  sv.UFPrestacao = s.Texto("UFPrestacao");
  sv.ResponsavelRetencao = p.StrToResponsavelRetencao(ok, s.Texto("ResponsavelRetencao"));
  sv.TipoLancamento = Modelo(StrToTipoLancamento, s.Texto("TipoLancamento", "P"));
  sv.ValorTotalRecebido = s.Valor("ValorTotalRecebido");
  sv.Operacao = Modelo(StrToOperacao, s.Texto("Operacao"));
  sv.Tributacao = p.StrToTributacao(ok, s.Texto("Tributacao"));
  sv.CodigoNBS = s.Texto("CodigoNBS");
  sv.CodigoInterContr = s.Texto("CodigoInterContr");
  sv.CFPS = s.Texto("CFPS");
  // The address keys stand directly in the section Servico. CodigoMunicipio and CodigoPais go to
  // the service itself and not to this address, while the one key xPais fills both places.
  sv.Endereco.Bairro = s.Texto("Bairro");
  sv.Endereco.CEP = s.Texto("CEP");
  sv.Endereco.xMunicipio = s.Texto("xMunicipio");
  sv.Endereco.Complemento = s.Texto("Complemento");
  sv.Endereco.Endereco = s.Texto("Logradouro");
  sv.Endereco.Numero = s.Texto("Numero");
  sv.Endereco.xPais = s.Texto("xPais");
  sv.Endereco.UF = s.Texto("UF");
  sv.ValorCargaTributaria = s.Valor("ValorCargaTributaria");
  sv.PercentualCargaTributaria = s.Valor("PercentualCargaTributaria");
  sv.FonteCargaTributaria = s.Texto("FonteCargaTributaria");
  sv.LocalPrestacao = Modelo(StrToLocalPrestacao, s.Texto("LocalPrestacao", "1"));
  sv.PrestadoEmViasPublicas = s.Flag("PrestadoEmViasPublicas");
  sv.InfAdicional = s.Texto("InfAdicional");
  sv.xFormaPagamento = s.Texto("xFormaPagamento");
}

namespace {
// Runs Ler for the sections Prefixo + 1, 2, ... while Continua accepts the section,
// never past the last number the width holds.
template <class FContinua, class FLer>
void LerListaIni(const TMemIniFile& Ini, std::string_view Prefixo, int Digitos, FContinua Continua, FLer Ler) {
  // Keeps the number within its width: after 999 a three-digit name would grow to four digits and
  // leave the pattern.
  const int ultimo = UltimoNumero(Digitos);
  for (int i = 1; i <= ultimo; ++i) {
    // For the prefix Deducoes and three digits this gives Deducoes001, Deducoes002 and so on. The
    // name is built as NomeSecaoIni builds it, which lets a caller find companion sections by the
    // same number.
    const TLeitorSecao s(Ini, std::string(Prefixo) + IntToStrZero(i, Digitos));
    // The first section refused ends the list, so the numbering must have no gaps: with 001, 002
    // and 004 in the INI, 004 is not read.
    if (!Continua(s)) break;
    // The number goes along for lists whose items have a companion section, such as Itens with
    // DadosDeducao.
    Ler(s, i);
  }
}

// The list goes on while the sentinel key holds a value (missing, empty or "FIM" end it).
auto SentinelaComValor(std::string_view Chave) {
  // The lambda copies the view and not the characters, so the key has to outlive it; the callers
  // pass string literals, which do. The value is compared as text, so "0" counts as a value and
  // the list goes on.
  return [Chave](const TLeitorSecao& s) {
    const std::string v = s.Texto(Chave, kFim);
    return !v.empty() && v != kFim;
  };
}
// The list goes on while the sentinel key is present (an empty value still counts).
auto SentinelaPresente(std::string_view Chave) {
  // The looser test, for lists whose key may be empty: with "Descricao=" the item is still
  // created, where SentinelaComValor would end the list.
  return [Chave](const TLeitorSecao& s) { return s.Texto(Chave, kFim) != kFim; };
}
}  // namespace

// ValorDeduzir is both sentinel and amount. A filled text that is no number passes the test and is
// then stored as 0, so the entry is kept with a zero amount.
void TNFSeRClass::LerIniDeducoes(const TMemIniFile& AINIRec) {
  auto& p = ProvedorIni();
  auto& l = NFSeIni().Servico.Deducao;
  LerListaIni(AINIRec, "Deducoes", 3, SentinelaComValor("ValorDeduzir"), [&](const TLeitorSecao& s, int) {
    bool ok = false;
    auto* d = l.New();
    d->ValorDeduzir = s.Valor("ValorDeduzir");
    d->DeducaoPor = p.StrToDeducaoPor(ok, s.Texto("DeducaoPor"));
    d->TipoDeducao = p.StrToTipoDeducao(ok, s.Texto("TipoDeducao"));
    d->CpfCnpjReferencia = s.Texto("CpfCnpjReferencia");
    d->NumeroNFReferencia = s.Texto("NumeroNFReferencia");
    d->ValorTotalReferencia = s.Valor("ValorTotalReferencia");
    d->PercentualDeduzir = s.Valor("PercentualDeduzir");
  });
}

// The amount is the sentinel here: a section that has Codigo and Descricao but no Valor ends the
// list, and the taxes numbered after it are not read.
void TNFSeRClass::LerIniImpostos(const TMemIniFile& AINIRec) {
  auto& l = NFSeIni().Servico.Imposto;
  LerListaIni(AINIRec, "Impostos", 3, SentinelaComValor("Valor"), [&](const TLeitorSecao& s, int) {
    auto* m = l.New();
    m->Valor = s.Valor("Valor");
    m->Codigo = s.Inteiro("Codigo");
    m->Descricao = s.Texto("Descricao");
    m->Aliquota = s.Valor("Aliquota");
  });
}

// These entries are added to the invoice itself, while the two lists before it belong to Servico.
void TNFSeRClass::LerIniDespesas(const TMemIniFile& AINIRec) {
  auto& l = NFSeIni().Despesa;
  LerListaIni(AINIRec, "Despesas", 3, SentinelaComValor("vDesp"), [&](const TLeitorSecao& s, int) {
    auto* d = l.New();
    d->vDesp = s.Valor("vDesp");
    d->nItemDesp = s.Texto("nItemDesp");
    d->xDesp = s.Texto("xDesp");
    d->dDesp = s.DataHoraIni("dDesp");
  });
}

// One digit allows Genericos1 to Genericos9. The section's existence is the test, so a section
// with neither key still adds an item, with two empty texts.
void TNFSeRClass::LerIniGenericos(const TMemIniFile& AINIRec) {
  auto& l = NFSeIni().Genericos;
  LerListaIni(
      AINIRec, "Genericos", 1, [](const TLeitorSecao& s) { return s.Existe(); },
      [&](const TLeitorSecao& s, int) {
        auto* g = l.New();
        g->Titulo = s.Texto("Titulo");
        g->Descricao = s.Texto("Descricao");
      });
}

void TNFSeRClass::LerIniQuartos(const TMemIniFile& AINIRec) {
  auto& l = NFSeIni().Quartos;
  LerListaIni(AINIRec, "Quartos", 3, SentinelaComValor("CodigoInternoQuarto"), [&](const TLeitorSecao& s, int) {
    auto* q = l.New();
    // The sentinel asks only for some text, so a room code that is no number is accepted and
    // stored as 0.
    q->CodigoInternoQuarto = StrToIntDef(s.Texto("CodigoInternoQuarto"), 0);
    q->QtdHospedes = s.Inteiro("QtdHospedes");
    q->CheckIn = s.DataHoraIni("CheckIn");
    q->QtdDiarias = s.Inteiro("QtdDiarias");
    q->ValorDiaria = s.Valor("ValorDiaria");
  });
}

// An item is put together from up to three sections of the same number, for example Itens002,
// DadosDeducao002 and DadosProssionalParceiro002. Only the first decides whether the item exists;
// the others add to it.
void TNFSeRClass::LerIniItens(const TMemIniFile& AINIRec) {
  auto& p = ProvedorIni();
  auto& l = NFSeIni().Servico.ItemServico;
  LerListaIni(AINIRec, "Itens", 3, SentinelaPresente("Descricao"), [&](const TLeitorSecao& s, int numero) {
    bool ok = false;
    auto* it = l.New();
    // The sentinel key is read again, this time without the end mark as default, and its line
    // breaks are restored.
    it->Descricao = RestaurarQuebras(s.Texto("Descricao"));
    // Some keys differ from their fields: CodServico fills CodServ, codLCServico fills CodLCServ
    // and, further down, ValorIss fills ValorISS.
    it->CodServ = s.Texto("CodServico");
    it->CodLCServ = s.Texto("codLCServico");
    it->CodigoCnae = s.Texto("CodigoCnae");
    it->ItemListaServico = s.Texto("ItemListaServico");
    it->xItemListaServico = s.Texto("xItemListaServico");
    it->Quantidade = s.Valor("Quantidade");
    it->ValorUnitario = s.Valor("ValorUnitario");
    it->QtdeDiaria = s.Valor("QtdeDiaria");
    it->ValorTaxaTurismo = s.Valor("ValorTaxaTurismo");
    it->ValorDeducoes = s.Valor("ValorDeducoes");
    it->xJustDeducao = s.Texto("xJustDeducao");
    it->AliqReducao = s.Valor("AliqReducao");
    it->ValorReducao = s.Valor("ValorReducao");
    it->ValorISS = s.Valor("ValorIss");
    it->Aliquota = s.Valor("Aliquota");
    it->BaseCalculo = s.Valor("BaseCalculo");
    it->DescontoIncondicionado = s.Valor("DescontoIncondicionado");
    it->DescontoCondicionado = s.Valor("DescontoCondicionado");
    // Stored as stated and not worked out from Quantidade, ValorUnitario and the discounts, so an
    // item without this key has a total of 0.
    it->ValorTotal = s.Valor("ValorTotal");
    it->Tributavel = p.StrToSimNao(ok, s.Texto("Tributavel", "1"));
    it->TipoUnidade = Modelo(StrToUnidade, s.Texto("TipoUnidade", "2"));
    it->Unidade = s.Texto("Unidade");
    it->ValorISSRetido = s.Valor("ValorISSRetido");
    it->AliqISSST = s.Valor("AliqISSST");
    it->ValorISSST = s.Valor("ValorISSST");
    // For CSLL, PIS, COFINS, INSS and IRRF the base, the rate and the amount are independent keys.
    // An amount that is missing stays 0 even when its base and rate are given.
    it->ValorBCCSLL = s.Valor("ValorBCCSLL");
    it->AliqRetCSLL = s.Valor("AliqRetCSLL");
    it->ValorCSLL = s.Valor("ValorCSLL");
    it->ValorBCPIS = s.Valor("ValorBCPIS");
    it->AliqRetPIS = s.Valor("AliqRetPIS");
    it->ValorPIS = s.Valor("ValorPIS");
    it->ValorBCCOFINS = s.Valor("ValorBCCOFINS");
    it->AliqRetCOFINS = s.Valor("AliqRetCOFINS");
    it->ValorCOFINS = s.Valor("ValorCOFINS");
    it->ValorBCINSS = s.Valor("ValorBCINSS");
    it->AliqRetINSS = s.Valor("AliqRetINSS");
    it->ValorINSS = s.Valor("ValorINSS");
    it->ValorBCRetIRRF = s.Valor("ValorBCRetIRRF");
    it->AliqRetIRRF = s.Valor("AliqRetIRRF");
    it->ValorIRRF = s.Valor("ValorIRRF");
    it->TribMunPrestador = p.StrToSimNao(ok, s.Texto("TribMunPrestador", "1"));
    it->CodMunPrestacao = s.Texto("CodMunPrestacao");
    it->SituacaoTributaria = s.Inteiro("SituacaoTributaria");
    it->CodCNO = s.Texto("CodCNO");
    it->ValorTributavel = s.Valor("ValorTributavel");
    it->idCnae = s.Texto("idCnae");
    it->totalAproxTribServ = s.Valor("totalAproxTribServ");

    // The item's own number is used, so a missing section skips the data of this item without
    // shifting the others: DadosDeducao003 belongs to Itens003 even if DadosDeducao002 does not
    // exist.
    const TLeitorSecao d(AINIRec, NomeSecaoIni("DadosDeducao", numero, 3));
    if (d.Existe()) {
      auto& dd = it->DadosDeducao;
      dd.TipoDeducao = p.StrToTipoDeducao(ok, d.Texto("TipoDeducao"));
      dd.CpfCnpj = d.Texto("CpfCnpj");
      dd.NumeroNotaFiscalReferencia = d.Texto("NumeroNotaFiscalReferencia");
      dd.ValorTotalNotaFiscal = d.Valor("ValorTotalNotaFiscal");
      dd.PercentualADeduzir = d.Valor("PercentualADeduzir");
      dd.ValorADeduzir = d.Valor("ValorADeduzir");
    }
    // Stands outside the test for DadosDeducao, because the partner's section is optional on its
    // own.
    LerIniDadosProfissionalParceiro(AINIRec, it->DadosProfissionalParceiro, numero);
  });
}

// Fills the partner of one item in place. Without the section nothing is written, and the new item
// keeps its initial values.
void TNFSeRClass::LerIniDadosProfissionalParceiro(const TMemIniFile& AINIRec, TDadosProfissionalParceiro& Parceiro,
                                                  int Numero) {
  const TLeitorSecao pp(AINIRec, NomeSecaoIni("DadosProssionalParceiro", Numero, 3));
  if (!pp.Existe()) return;
  Parceiro.IdentificacaoParceiro.CpfCnpj = pp.Texto("CpfCnpj");
  Parceiro.IdentificacaoParceiro.InscricaoMunicipal = pp.Texto("InscricaoMunicipal");
  Parceiro.RazaoSocial = pp.Texto("RazaoSocial");
  Parceiro.PercentualProfissionalParceiro = pp.Valor("PercentualProfissionalParceiro");
}

// One digit allows Email1 to Email9. The key only has to be present, so an empty emailCC adds an
// empty address to the list, which users of the list have to expect.
void TNFSeRClass::LerIniEmails(const TMemIniFile& AINIRec) {
  auto& l = NFSeIni().email;
  LerListaIni(AINIRec, "Email", 1, SentinelaPresente("emailCC"),
              [&](const TLeitorSecao& s, int) { l.New()->emailCC = s.Texto("emailCC"); });
}

// ---------------------------------------------------------------------------
// National-standard groups

void TNFSeRClass::LerIniComercioExterior(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "ComercioExterior");
  if (!s.Existe()) return;
  auto& c = NFSeIni().Servico.comExt;
  // A code that is missing or outside its table gives the group's "unknown" code (an
  // alert for one outside it).
  c.mdPrestacao = LerCodigo(StrTomdPrestacao, "mdPrestacao", s.Texto("mdPrestacao"));
  c.vincPrest = LerCodigo(StrTovincPrest, "vincPrest", s.Texto("vincPrest"), vpDesconhecido);
  c.tpMoeda = s.Inteiro("tpMoeda");
  c.vServMoeda = s.Valor("vServMoeda");
  c.mecAFComexP = LerCodigo(StrTomecAFComexP, "mecAFComexP", s.Texto("mecAFComexP"));
  c.mecAFComexT = LerCodigo(StrTomecAFComexT, "mecAFComexT", s.Texto("mecAFComexT"));
  c.movTempBens = LerCodigo(StrToMovTempBens, "movTempBens", s.Texto("movTempBens"));
  c.nDI = s.Texto("nDI");
  c.nRE = s.Texto("nRE");
  c.mdic = s.Inteiro("mdic");
}

void TNFSeRClass::LerIniLocacaoSubLocacao(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "LocacaoSubLocacao");
  if (!s.Existe()) return;
  auto& l = NFSeIni().Servico.Locacao;
  // For this code and the next, a text outside the table ends in the empty value with an alert, so
  // a typing error does not turn into another valid code.
  l.categ = LerCodigo(StrTocateg, "categ", s.Texto("categ"), cNenhum);
  l.objeto = LerCodigo(StrToobjeto, "objeto", s.Texto("objeto"), oNenhum);
  l.extensao = s.Texto("extensao");
  l.nPostes = s.Inteiro("nPostes");
}

// The start and end dates are stored independently; their order is not checked here.
void TNFSeRClass::LerIniEvento(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Evento");
  if (!s.Existe()) return;
  auto& e = NFSeIni().Servico.Evento;
  e.xNome = s.Texto("xNome");
  e.dtIni = s.DataHoraIni("dtIni");
  e.dtFim = s.DataHoraIni("dtFim");
  e.idAtvEvt = s.Texto("idAtvEvt");
  e.Endereco.CEP = s.Texto("CEP");
  e.Endereco.xMunicipio = s.Texto("xMunicipio");
  e.Endereco.UF = s.Texto("UF");
  e.Endereco.Endereco = s.Texto("Logradouro");
  e.Endereco.Complemento = s.Texto("Complemento");
  e.Endereco.Bairro = s.Texto("Bairro");
}

void TNFSeRClass::LerIniRodoviaria(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Rodoviaria");
  if (!s.Existe()) return;
  auto& r = NFSeIni().Servico.ExplRod;
  r.categVeic = LerCodigo(StrTocategVeic, "categVeic", s.Texto("categVeic"));
  r.nEixos = s.Inteiro("nEixos");
  // States its fallback explicitly, while categVeic above leaves the choice to LerCodigo.
  r.rodagem = LerCodigo(StrTorodagem, "rodagem", s.Texto("rodagem"), trNenhum);
  r.placa = s.Texto("placa");
  r.sentido = s.Texto("sentido");
  r.codAcessoPed = s.Texto("codAcessoPed");
  r.codContrato = s.Texto("codContrato");
}

// This section fills a group of the service. The key InformacoesComplementares in the section
// IdentificacaoRps is a different thing and fills a text field of the invoice.
void TNFSeRClass::LerIniInformacoesComplementares(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "InformacoesComplementares");
  if (!s.Existe()) return;
  auto& i = NFSeIni().Servico.infoCompl;
  i.idDocTec = s.Texto("idDocTec");
  i.docRef = s.Texto("docRef");
  i.xInfComp = s.Texto("xInfComp");
}

// This list belongs to Servico.Valores and is separate from the Deducoes list in Servico.Deducao.
// A section counts by its existence, because a document may be identified by chNFSe, chNFe, nDoc
// or other keys, and no single one is sure to be there.
void TNFSeRClass::LerIniDocumentosDeducoes(const TMemIniFile& AINIRec) {
  auto& l = NFSeIni().Servico.Valores.DocDeducao;
  LerListaIni(
      AINIRec, "DocumentosDeducoes", 3, [](const TLeitorSecao& s) { return s.Existe(); },
      [&](const TLeitorSecao& s, int numero) {
        auto* d = l.New();
        d->chNFSe = s.Texto("chNFSe");
        d->chNFe = s.Texto("chNFe");
        d->nDoc = s.Texto("nDoc");
        d->tpDedRed = LerCodigo(StrTotpDedRed, "tpDedRed", s.Texto("tpDedRed"), drNenhum);
        d->xDescOutDed = s.Texto("xDescOutDed");
        d->dtEmiDoc = s.DataHoraIni("dtEmiDoc");
        d->vDedutivelRedutivel = s.Valor("vDedutivelRedutivel");
        d->vDeducaoReducao = s.Valor("vDeducaoReducao");
        // The fields of NFSeMun and NFNFS are filled whatever kind of document this is; keys that
        // are missing leave empty texts.
        d->NFSeMun.cMunNFSeMun = s.Texto("cMunNFSeMun");
        d->NFSeMun.nNFSeMun = s.Texto("nNFSeMun");
        d->NFSeMun.cVerifNFSeMun = s.Texto("cVerifNFSeMun");
        d->NFNFS.nNFS = s.Texto("nNFS");
        d->NFNFS.modNFS = s.Texto("modNFS");
        d->NFNFS.serieNFS = s.Texto("serieNFS");
        // The supplier is paired by number: DocumentosDeducoesFornecedor004 belongs to
        // DocumentosDeducoes004.
        const TLeitorSecao f(AINIRec, NomeSecaoIni("DocumentosDeducoesFornecedor", numero, 3));
        // Leaves the lambda only. The document is already in the list, without a supplier, and
        // LerListaIni goes on to the next number.
        if (!f.Existe()) return;
        auto& fo = d->fornec;
        fo.Identificacao.CpfCnpj = f.Texto("CNPJCPF");
        fo.Identificacao.InscricaoMunicipal = f.Texto("InscricaoMunicipal");
        fo.Identificacao.Nif = f.Texto("NIF");
        fo.Identificacao.cNaoNIF = Modelo(StrToNaoNIF, f.Texto("cNaoNIF", "0"));
        fo.Identificacao.CAEPF = f.Texto("CAEEPF");
        fo.Endereco.Endereco = f.Texto("Logradouro");
        fo.Endereco.Numero = f.Texto("Numero");
        fo.Endereco.Complemento = f.Texto("Complemento");
        fo.Endereco.Bairro = f.Texto("Bairro");
        fo.Endereco.CEP = f.Texto("CEP");
        fo.Endereco.xMunicipio = f.Texto("xMunicipio");
        fo.Endereco.UF = f.Texto("UF");
        fo.Contato.Telefone = f.Texto("Telefone");
        fo.Contato.Email = f.Texto("Email");
      });
}

void TNFSeRClass::LerIniTribMun(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "tribMun");
  if (!s.Existe()) return;
  auto& t = NFSeIni().Servico.Valores.tribMun;
  // A required code that is missing, empty or outside its table states nothing: not
  // stated (an alert for one outside it), so the DPS is refused naming it, never sent
  // with the table's first code.
  t.tribISSQN = LerCodigo([](bool& ok, std::string_view c) { return StrTotribISSQN(ok, c); }, "tribISSQN",
                          s.Texto("tribISSQN"), tiNenhum);
  t.cPaisResult = s.Inteiro("cPaisResult");
  // The lambda fixes the call at two arguments, a flag and a text. A missing or unknown code
  // becomes tbNenhum and not one of the valid types.
  t.tpBM = LerCodigo([](bool& ok, std::string_view c) { return StrTotpBM(ok, c); }, "tpBM", s.Texto("tpBM"), tbNenhum);
  t.nBM = s.Texto("nBM");
  // The reduction as an amount and as a percentage are both stored if both are given; no choice
  // between them is made here.
  t.vRedBCBM = s.Valor("vRedBCBM");
  t.pRedBCBM = s.Valor("pRedBCBM");
  t.tpSusp = LerCodigo(StrTotpSusp, "tpSusp", s.Texto("tpSusp"), tsNenhum);
  t.nProcesso = s.Texto("nProcesso");
  t.tpImunidade = LerCodigo(StrTotpImunidade, "tpImunidade", s.Texto("tpImunidade"), timNenhum);
  t.pAliq = s.Valor("pAliq");
  // The same rule as for tribISSQN, with trNaoInformado as the value for a code that states
  // nothing.
  t.tpRetISSQN = LerCodigo(StrTotpRetISSQN, "tpRetISSQN", s.Texto("tpRetISSQN"), trNaoInformado);
}

// Fills Servico.Valores.tribFed, a group apart from ValorPis, ValorCofins and the other amounts
// that the section Valores sets. Filling one does not fill the other.
void TNFSeRClass::LerIniTribFederal(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "tribFederal");
  if (!s.Existe()) return;
  auto& t = NFSeIni().Servico.Valores.tribFed;
  // Reported under the plain name CST, while the IBS/CBS code of that name is reported as
  // gIBSCBS/CST.
  t.CST = LerCodigo(StrToCST, "CST", s.Texto("CST"));
  t.vBCPisCofins = s.Valor("vBCPisCofins");
  t.pAliqPis = s.Valor("pAliqPis");
  t.pAliqCofins = s.Valor("pAliqCofins");
  t.vPis = s.Valor("vPis");
  t.vCofins = s.Valor("vCofins");
  // A code outside the table says nothing of what is withheld: not stated, with an
  // alert, as from XML (never "1", withheld).
  t.tpRetPisCofins = LerCodigo(StrTotpRetPisCofins, "tpRetPisCofins", s.Texto("tpRetPisCofins"), trpcNenhum);
  t.vRetCP = s.Valor("vRetCP");
  t.vRetIRRF = s.Valor("vRetIRRF");
  t.vRetCSLL = s.Valor("vRetCSLL");
}

// Amounts and percentages have separate fields and are copied side by side; indTotTrib is not
// checked against which of them are filled.
void TNFSeRClass::LerIniTotTrib(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "totTrib");
  if (!s.Existe()) return;
  auto& t = NFSeIni().Servico.Valores.totTrib;
  // Goes through Modelo, so a code outside the table raises no alert, unlike the codes of tribMun
  // and tribFederal.
  t.indTotTrib = Modelo(StrToindTotTrib, s.Texto("indTotTrib"));
  t.pTotTribSN = s.Valor("pTotTribSN");
  t.vTotTribFed = s.Valor("vTotTribFed");
  t.vTotTribEst = s.Valor("vTotTribEst");
  t.vTotTribMun = s.Valor("vTotTribMun");
  t.pTotTribFed = s.Valor("pTotTribFed");
  t.pTotTribEst = s.Valor("pTotTribEst");
  t.pTotTribMun = s.Valor("pTotTribMun");
}

// ---------------------------------------------------------------------------
// Values and payment

void TNFSeRClass::LerIniValores(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Valores");
  if (!s.Existe()) return;
  auto& p = ProvedorIni();
  auto& v = NFSeIni().Servico.Valores;
  bool ok = false;
  // ValorServicos and the two discounts have to be read before the total further down, which may
  // be derived from them.
  v.ValorServicos = s.Valor("ValorServicos");
  v.ValorDeducoes = s.Valor("ValorDeducoes");
  v.AliquotaDeducoes = s.Valor("AliquotaDeducoes");
  v.JustificativaDeducao = s.Texto("JustificativaDeducao");
  v.ValorPis = s.Valor("ValorPis");
  v.AliquotaPis = s.Valor("AliquotaPis");
  // The Retido flags have no default code, so a missing key hands an empty text to the provider's
  // conversion, and whether the tax counts as withheld rests on its answer.
  v.RetidoPis = p.StrToSimNao(ok, s.Texto("RetidoPis"));
  v.ValorCofins = s.Valor("ValorCofins");
  v.AliquotaCofins = s.Valor("AliquotaCofins");
  v.RetidoCofins = p.StrToSimNao(ok, s.Texto("RetidoCofins"));
  v.ValorInss = s.Valor("ValorInss");
  v.AliquotaInss = s.Valor("AliquotaInss");
  v.RetidoInss = p.StrToSimNao(ok, s.Texto("RetidoInss"));
  v.ValorIr = s.Valor("ValorIr");
  v.AliquotaIr = s.Valor("AliquotaIr");
  v.RetidoIr = p.StrToSimNao(ok, s.Texto("RetidoIr"));
  v.ValorCsll = s.Valor("ValorCsll");
  v.AliquotaCsll = s.Valor("AliquotaCsll");
  v.RetidoCsll = p.StrToSimNao(ok, s.Texto("RetidoCsll"));
  v.IssRetido = p.StrToSituacaoTributaria(ok, s.Texto("ISSRetido", "0"));
  v.AliquotaCpp = s.Valor("AliquotaCpp");
  v.ValorCpp = s.Valor("ValorCpp");
  v.RetidoCpp = p.StrToSimNao(ok, s.Texto("RetidoCpp"));
  // Two keys with similar names fill two separate fields, valorOutrasRetencoes and
  // OutrasRetencoes; neither is derived from the other.
  v.valorOutrasRetencoes = s.Valor("valorOutrasRetencoes");
  v.OutrasRetencoes = s.Valor("OutrasRetencoes");
  v.DescricaoOutrasRetencoes = s.Texto("DescricaoOutrasRetencoes");
  v.DescontoIncondicionado = s.Valor("DescontoIncondicionado");
  v.DescontoCondicionado = s.Valor("DescontoCondicionado");
  v.OutrosDescontos = s.Valor("OutrosDescontos");
  v.ValorRepasse = s.Valor("ValorRepasse");
  v.BaseCalculo = s.Valor("BaseCalculo");
  v.Aliquota = s.Valor("Aliquota");
  v.AliquotaSN = s.Valor("AliquotaSN");
  v.ValorIss = s.Valor("ValorIss");
  v.ValorIssRetido = s.Valor("ValorIssRetido");
  // Stored as stated: a missing net value is not worked out, unlike the total that follows.
  v.ValorLiquidoNfse = s.Valor("ValorLiquidoNfse");
  v.ValorTotalNotaFiscal = s.Valor("ValorTotalNotaFiscal");
  // A total that is missing or stated as 0 is derived from the service value less both discounts:
  // 1000.00 with discounts of 50.00 and 30.00 gives 920.00. Deductions and withheld taxes do not
  // enter the sum.
  if (v.ValorTotalNotaFiscal == 0)
    v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  v.ValorTotalTributos = s.Valor("ValorTotalTributos");
  v.ValorRecebido = s.Valor("ValorRecebido");
  v.IrrfIndenizacao = s.Valor("IrrfIndenizacao");
  v.RetencoesFederais = s.Valor("RetencoesFederais");
  v.totalAproxTrib = s.Valor("totalAproxTrib");
  v.dsImpostos = s.Texto("dsImpostos");
}

// ValoresNfse sits on the invoice, apart from Servico.Valores. Its four keys also exist in the
// section Valores, so the section alone decides which group they fill.
void TNFSeRClass::LerIniValoresNFSe(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "ValoresNFSe");
  if (!s.Existe()) return;
  auto& v = NFSeIni().ValoresNfse;
  v.BaseCalculo = s.Valor("BaseCalculo");
  v.Aliquota = s.Valor("Aliquota");
  v.ValorLiquidoNfse = s.Valor("ValorLiquidoNfse");
  v.ValorIss = s.Valor("ValorIss");
}

void TNFSeRClass::LerIniCondicaoPagamento(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "CondicaoPagamento");
  if (!s.Existe()) return;
  auto& c = NFSeIni().CondicaoPagamento;
  bool ok = false;
  c.QtdParcela = s.Inteiro("QtdParcela");
  // A missing key is converted as "A_VISTA", a default that the individual installments do not
  // have.
  c.Condicao = ProvedorIni().StrToCondicaoPag(ok, s.Texto("Condicao", "A_VISTA"));
  // Without a stated date the due date becomes the current time from Agora, not 0, so the same INI
  // read on two days can give two due dates unless Relogio is set.
  c.DataVencimento = AINIRec.ReadDate("CondicaoPagamento", "DataVencimento", Agora());
  c.InstrucaoPagamento = s.Texto("InstrucaoPagamento");
  c.CodigoVencimento = s.Inteiro("CodigoVencimento");
  c.DataCriacao = s.DataHoraIni("DataCriacao");
}

void TNFSeRClass::LerIniOrgaoGerador(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "OrgaoGerador");
  if (!s.Existe()) return;
  auto& o = NFSeIni().OrgaoGerador;
  o.CodigoMunicipio = s.Texto("CodigoMunicipio");
  o.Uf = s.Texto("UF");
}

// Installments are added to CondicaoPagamento even when the INI has no section of that name, and
// their count is not compared with QtdParcela. Two digits allow Parcelas01 to Parcelas99.
void TNFSeRClass::LerIniParcelas(const TMemIniFile& AINIRec) {
  auto& p = ProvedorIni();
  auto& l = NFSeIni().CondicaoPagamento.Parcelas;
  LerListaIni(AINIRec, "Parcelas", 2, SentinelaPresente("Parcela"), [&](const TLeitorSecao& s, int numero) {
    bool ok = false;
    auto* pa = l.New();
    pa->Parcela = s.Texto("Parcela");
    // Asks the INI itself for the date, with the section name rebuilt from the number, so that the
    // current time can serve as default. Installments without a date are not spaced out: each
    // falls due at the time of reading.
    pa->DataVencimento = AINIRec.ReadDate(NomeSecaoIni("Parcelas", numero, 2), "DataVencimento", Agora());
    pa->Valor = s.Valor("Valor");
    // Here a missing key hands an empty text to the conversion; the condition of the whole payment
    // is not inherited.
    pa->Condicao = p.StrToCondicaoPag(ok, s.Texto("Condicao"));
  });
}

}  // namespace vexa
