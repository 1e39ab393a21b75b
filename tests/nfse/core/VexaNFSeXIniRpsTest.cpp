// The RPS INI form: writing an invoice as INI text and reading it back.
#include <gtest/gtest.h>

#include "TestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaDFe.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXGravarXml.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXProviderTestSupport.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {
using namespace testsupport;

// Clock under the test's control: Now returns valor until a test changes it. The writer and the
// reader take their current time from it, so a date the invoice leaves unset becomes a known text
// and exact comparison is possible. With the system clock, the expected text of
// FreshInvoiceGivesTheBaseSectionsOnly would match for one second at most.
class TRelogioFixo : public platform::IVexaClock {
public:
  TDateTime valor = 0;
  TDateTime Now() override { return valor; }
};

// Builds a date with zero milliseconds. The INI form keeps whole seconds, as in "02/01/2025
// 10:11:12", so a fraction would be lost and the date comparisons after a round trip would fail.
// The check inside is non-fatal: an impossible date marks the test as failed, but the function
// still returns and the test runs on.
TDateTime DataHora(int a, int m, int d, int h = 0, int n = 0, int s = 0) {
  TDateTime r = 0;
  EXPECT_TRUE(TryEncodeDateTime(a, m, d, h, n, s, 0, r));
  return r;
}

// A provider whose writer and reader are the bases: the RPS INI form as it is.
class TProvedorIni : public teste::TProvedorTeste {
public:
  using teste::TProvedorTeste::TProvedorTeste;
  // shared_from_this needs a provider already owned by a shared_ptr, so it must come from Criar,
  // as the fixture does, and not be a plain local object. The invoice argument is ignored: the
  // writer leaves here without an invoice set by this method.
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe&) override {
    return TNFSeWClass::Criar<TNFSeWClass>(shared_from_this());
  }
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe&) override {
    return TNFSeRClass::Criar<TNFSeRClass>(shared_from_this());
  }
};
// A namespace-scope object, so its constructor runs during static initialisation, before a test
// body starts. It ties proConam to TProvedorIni, the identifier that IniEntradas later selects
// through SetProvedor instead of building the provider itself.
const TVexaNFSeXProviderManager::TRegistro<TProvedorIni> RegIni(proConam);

// Googletest builds a new fixture for each test, so nfse starts fresh and a changed setting of the
// provider does not reach the next test. Within one test, though, changes to nfse add up from step
// to step, and several tests below rely on that.
class IniRps : public ::testing::Test {
protected:
  // Declared before the provider because the provider receives its address. Members are destroyed
  // in reverse order, so p gives up its reference before dfe goes away; swapping the two lines
  // would pass the address of an object not yet constructed.
  TVexaDFe dfe;
  std::shared_ptr<TProvedorIni> p = TVexaNFSeXProvider::Criar<TProvedorIni>(&dfe);
  TRelogioFixo relogio;
  TNFSe nfse;

  void SetUp() override {
    // A day above 12 shows a swap of day and month at once, and the one-digit minute 5 and second
    // 9 show the zero padding: the text must read 31/12/2024 14:05:09.
    relogio.valor = DataHora(2024, 12, 31, 14, 5, 9);
    // The text that stands for a line break inside a value. Writing puts it in place of the break
    // and reading turns it back into CR LF, so both directions must run with the same setting.
    // "a", CR LF, "b" is written as "a|b".
    p->GetConfigGeral().QuebradeLinha = "|";
  }
  // Makes a new base writer per call, directly and not through the provider's factory method, and
  // lends it the invoice and the clock by address; both must outlive the call. Nothing is caught
  // here, so the exceptions for overlong lists reach the test.
  std::string Gerar(TNFSe& n) {
    auto w = TNFSeWClass::Criar<TNFSeWClass>(p);
    w->NFSe = &n;
    w->Relogio = &relogio;
    return w->GerarIni();
  }
  // Reads into the invoice it is given and does not clear it first: list elements are appended and
  // a field whose key is missing may keep its old value. The result is that of LerIni, which is
  // also true for a document that is skipped. The reader dies on return, and its alerts with it.
  bool Ler(const std::string& texto, TNFSe& n) {
    auto r = TNFSeRClass::Criar<TNFSeRClass>(p);
    r->NFSe = &n;
    r->Relogio = &relogio;
    r->Arquivo = texto;
    return r->LerIni();
  }
  // Parses generated text so that a test can ask for single keys. Going through the INI class
  // instead of searching the text ties a key to its section, which matters because names such as
  // Numero, Bairro and CNPJ occur in more than one of them.
  static TMemIniFile Ini(const std::string& texto) {
    TMemIniFile ini;
    ini.SetText(texto);
    return ini;
  }
};

// Every field the format carries, with values that differ from the defaults.
void PreencherNota(TNFSe& n) {
  // The numbers here are told apart on purpose of the checks: Numero 2024001 is also the value
  // that cNFSe must not take after reading, and NfseSubstituida and NfseSubstituidora differ, so a
  // reader that exchanged the two would change the second text.
  n.Numero = "2024001";
  n.NumeroLote = "77";
  n.SituacaoNfse = snCancelado;
  n.CodigoVerificacao = "AB12CD";
  // Written under the key ID of the identification section. The reader puts that key into
  // InfID.ID, a different member from the one filled here, and the round trip checks it there.
  n.infNFSe.ID = "NFS123";
  n.NfseSubstituida = "2023999";
  n.NfseSubstituidora = "2024002";
  n.ValorCredito = 12.34;
  n.ChaveAcesso = "CHAVE1";
  n.Link = "https://nfse.example/consulta?n=1&c=2";
  n.DescricaoCodigoTributacaoMunicipio = "Cabeleireiro";
  n.refNF = "REF9";
  n.TipoEmissao = teContigenciaNFSe;
  n.EmpreitadaGlobal = EgConstrucaoCivil;
  n.ModeloNFSe = "55";
  n.Canhoto = tcCabecalho;
  n.Assinatura = "assinatura";
  n.Transacao = snNao;

  n.SituacaoTrib = tsIsenta;
  n.Producao = snNao;
  n.StatusRps = srCancelado;
  // The CR LF inside the value is written as "linha 1|linha 2" and must come back as CR LF. Other
  // fields below cover lone CR and lone LF, which do not come back in their own form.
  n.OutrasInformacoes = "linha 1\r\nlinha 2";
  n.TipoTributacaoRPS = ttTribforaMun;
  n.TipoRecolhimento = "A";
  n.SeriePrestacao = "99";
  n.IdentificacaoRemessa = "REM1";
  n.IdentificacaoRps.Numero = "123";
  n.IdentificacaoRps.Serie = "A1";
  n.IdentificacaoRps.Tipo = trNFConjugada;
  n.DataEmissao = DataHora(2025, 1, 2, 10, 11, 12);
  n.DataEmissaoRps = DataHora(2025, 1, 1, 9, 0, 1);
  n.Competencia = DataHora(2025, 1, 31);
  n.Vencimento = DataHora(2025, 2, 10);
  n.DataPagamento = DataHora(2025, 2, 11);
  n.dhRecebimento = DataHora(2025, 1, 3);
  n.NaturezaOperacao = no2;
  n.PercentualCargaTributaria = 13.45;
  n.ValorCargaTributaria = 134.5;
  n.PercentualCargaTributariaMunicipal = 2.5;
  n.ValorCargaTributariaMunicipal = 25;
  n.PercentualCargaTributariaEstadual = 1.25;
  n.ValorCargaTributariaEstadual = 12.5;
  n.verAplic = "App 2.0";
  n.tpEmit = teTomador;
  n.RegRec = regIsento;
  n.FrmRec = frmRetidoNaFonte;
  n.InformacoesComplementares = "complemento";
  n.Situacao = 3;
  n.EqptoRecibo = "EQ1";
  n.TipoNota = 4;
  n.SiglaUF = "MG";
  n.EspecieDocumento = 5;
  n.SerieTalonario = 6;
  n.FormaPagamento = 7;
  n.NumeroParcelas = 2;
  n.id_sis_legado = 8;
  n.DeducaoMateriais = snNao;

  n.RpsSubstituido.Numero = "122";
  n.RpsSubstituido.Serie = "A0";
  n.RpsSubstituido.Tipo = trCupom;
  n.subst.chSubstda = "35250112345678000199000000000000000000000001";
  n.subst.cMotivo = cmOutros;
  n.subst.xMotivo = "erro de valor";
  n.MotivoCancelamento = "duplicada";
  n.JustificativaCancelamento = "emitida em duplicidade";
  n.CodigoCancelamento = "2";
  auto& c = n.NfseCancelamento;
  c.Pedido.IdentificacaoNfse.Numero = "2023999";
  c.Pedido.IdentificacaoNfse.Cnpj = "12345678000199";
  c.Pedido.IdentificacaoNfse.InscricaoMunicipal = "555";
  c.Pedido.IdentificacaoNfse.CodigoMunicipio = "3550308";
  c.Pedido.CodigoCancelamento = "C1";
  c.Sucesso = false;
  c.DataHora = DataHora(2025, 1, 5, 8, 30, 0);

  n.RegimeEspecialTributacao = retMicroempresarioIndividual;
  n.OptanteSimplesNacional = snSim;
  n.OptanteSN = osnOptanteMEI;
  n.OptanteMEISimei = snSim;
  n.DataOptanteSimplesNacional = DataHora(2020, 5, 6, 7, 8, 9);
  n.IncentivadorCultural = snSim;
  n.RegimeApuracaoSN = raFederaisSN;
  auto& pr = n.Prestador;
  pr.crc = "CRC1";
  pr.crc_estado = "SP";
  pr.IdentificacaoPrestador.CpfCnpj = "12345678000199";
  pr.IdentificacaoPrestador.InscricaoMunicipal = "98765";
  pr.IdentificacaoPrestador.InscricaoEstadual = "IE1";
  pr.IdentificacaoPrestador.Nif = "NIF1";
  pr.IdentificacaoPrestador.cNaoNIF = tnnDispensado;
  pr.IdentificacaoPrestador.CAEPF = "CAEPF1";
  pr.IdentificacaoPrestador.Tipo = tpPJdoMunicipio;
  // The ampersand and the accented letter must survive as they are: the INI form has no entities,
  // and FullInvoiceRoundTrip compares this name directly.
  pr.RazaoSocial = "Salão Beleza & Cia";
  pr.NomeFantasia = "Beleza";
  pr.Endereco.TipoLogradouro = "Rua";
  pr.Endereco.Endereco = "das Flores";
  pr.Endereco.Numero = "10";
  pr.Endereco.Complemento = "sala 2";
  // The reader repairs a district whose UTF-8 was encoded twice. This one is already right, so it
  // shows that the repair leaves a correct accented text alone.
  pr.Endereco.Bairro = "Centro Histórico";
  pr.Endereco.CodigoMunicipio = "3106200";
  pr.Endereco.xMunicipio = "Belo Horizonte";
  pr.Endereco.UF = "MG";
  // The provider section has no key for this number, so reading has to work it out again. It
  // agrees with the address: Brazilian municipality codes begin with the state's two digits, and
  // 3106200 begins with 31. A provider read without a municipality gets 35 instead.
  pr.cUF = 31;
  pr.Endereco.CodigoPais = 1058;
  pr.Endereco.xPais = "Brasil";
  pr.Endereco.CEP = "30110000";
  pr.Contato.DDD = "31";
  pr.Contato.Telefone = "33334444";
  pr.Contato.Email = "salao@example.com";
  pr.Contato.xSite = "https://salao.example";
  pr.Anexo = "III";
  pr.ValorReceitaBruta = 250000.75;
  pr.DataInicioAtividade = DataHora(2015, 3, 1);

  auto& t = n.Tomador;
  t.IdentificacaoTomador.Tipo = tpPF;
  t.IdentificacaoTomador.CpfCnpj = "12345678909";
  t.IdentificacaoTomador.InscricaoMunicipal = "1";
  t.IdentificacaoTomador.Nif = "N2";
  t.IdentificacaoTomador.cNaoNIF = tnnNaoExigencia;
  t.IdentificacaoTomador.CAEPF = "C2";
  t.IdentificacaoTomador.DocEstrangeiro = "P123";
  t.IdentificacaoTomador.InscricaoEstadual = "IE2";
  t.RazaoSocial = "Maria da Silva";
  t.NomeFantasia = "Maria";
  t.Endereco.EnderecoInformado = snoNao;
  t.Endereco.TipoLogradouro = "Av";
  t.Endereco.Endereco = "Brasil";
  t.Endereco.Numero = "100";
  t.Endereco.Complemento = "ap 1";
  t.Endereco.Bairro = "Funcionários";
  t.Endereco.TipoBairro = "B";
  t.Endereco.CodigoMunicipio = "3106200";
  t.Endereco.xMunicipio = "Belo Horizonte";
  t.Endereco.UF = "MG";
  t.Endereco.CodigoPais = 1058;
  t.Endereco.CEP = "30140000";
  t.Endereco.PontoReferencia = "praça";
  t.Endereco.xPais = "Brasil";
  t.Contato.DDD = "31";
  t.Contato.TipoTelefone = "CE";
  t.Contato.Telefone = "999998888";
  t.Contato.Email = "maria@example.com";
  t.AtualizaTomador = snNao;
  t.TomadorExterior = snSim;

  auto& i = n.Intermediario;
  i.Identificacao.CpfCnpj = "11222333000181";
  i.Identificacao.InscricaoMunicipal = "IM3";
  i.Identificacao.Nif = "N3";
  i.Identificacao.cNaoNIF = tnnDispensado;
  i.Identificacao.CAEPF = "C3";
  i.RazaoSocial = "Intermediária Ltda";
  i.IssRetido = stNormal;
  // The street opens the intermediary's address keys. With neither street nor CEP the writer
  // leaves out the whole address, district included, as ConditionalSectionsAndKeys shows.
  i.Endereco.Endereco = "Rua X";
  i.Endereco.Numero = "5";
  i.Endereco.Complemento = "fundos";
  i.Endereco.Bairro = "Savassi";
  i.Endereco.CodigoMunicipio = "3106200";
  i.Endereco.xMunicipio = "Belo Horizonte";
  i.Endereco.UF = "MG";
  i.Endereco.CodigoPais = 1058;
  i.Endereco.CEP = "30150000";
  i.Endereco.xPais = "Brasil";
  i.Contato.Telefone = "32221111";
  i.Contato.Email = "inter@example.com";

  auto& tr = n.Transportadora;
  tr.xNomeTrans = "Transportes";
  tr.xCpfCnpjTrans = "99888777000166";
  tr.xInscEstTrans = "IE4";
  tr.xPlacaTrans = "ABC1D23";
  tr.xEndTrans = "Rodovia 1";
  tr.cMunTrans = 3106200;
  tr.xMunTrans = "Belo Horizonte";
  tr.xUFTrans = "MG";
  tr.xPaisTrans = "Brasil";
  tr.vTipoFreteTrans = tfTomador;

  auto& cc = n.ConstrucaoCivil;
  cc.CodigoObra = "OBRA1";
  cc.Art = "ART1";
  cc.nCei = "CEI1";
  cc.nProj = "P1";
  cc.nMatri = "M1";
  cc.nNumeroEncapsulamento = "E1";
  cc.inscImobFisc = "IMOB1";
  cc.Endereco.CEP = "30160000";
  cc.Endereco.xMunicipio = "Belo Horizonte";
  cc.Endereco.UF = "MG";
  cc.Endereco.Endereco = "Rua da Obra";
  cc.Endereco.Numero = "1";
  cc.Endereco.Complemento = "lote 3";
  cc.Endereco.Bairro = "Lourdes";

  auto& sv = n.Servico;
  sv.ItemListaServico = "06.01";
  sv.xItemListaServico = "Barbearia, cabeleireiros";
  sv.CodigoCnae = "9602501";
  sv.CodigoTributacaoMunicipio = "060101";
  sv.xCodigoTributacaoMunicipio = "Cabeleireiro";
  // Holds the three kinds of break: CR LF, a lone CR and a lone LF. Each becomes one "|", giving
  // "Corte|Escova|Hidratação|Fim"; CR LF has to count as one break or an empty piece would appear
  // after "Corte". Reading yields CR LF for all three, so the value read differs from this one
  // while the two INI texts are equal.
  sv.Discriminacao = "Corte\r\nEscova\rHidratação\nFim";
  sv.Descricao = "Serviços de beleza";
  sv.CodigoMunicipio = "3106200";
  sv.CodigoPais = 1058;
  sv.xPais = "Brasil";
  sv.ExigibilidadeISS = exiIsencao;
  sv.IdentifNaoExigibilidade = "PROC1";
  sv.MunicipioIncidencia = 3106200;
  sv.xMunicipioIncidencia = "Belo Horizonte";
  sv.NumeroProcesso = "NP1";
  sv.MunicipioPrestacaoServico = "Belo Horizonte";
  sv.UFPrestacao = "MG";
  sv.ResponsavelRetencao = rtIntermediario;
  sv.TipoLancamento = tlDevidoNoMunicPrestador;
  sv.ValorTotalRecebido = 1500.5;
  sv.Operacao = toComDeducaoMateriais;
  sv.Tributacao = ttTributavel;
  sv.CodigoNBS = "123456789";
  sv.CodigoInterContr = "IC1";
  sv.Endereco.Bairro = "Centro";
  sv.Endereco.CEP = "30110001";
  sv.Endereco.xMunicipio = "Belo Horizonte";
  sv.Endereco.Complemento = "loja";
  sv.Endereco.Endereco = "Rua do Serviço";
  sv.Endereco.Numero = "7";
  sv.Endereco.xPais = "Brasil";
  sv.Endereco.UF = "MG";
  sv.ValorCargaTributaria = 55.1;
  sv.PercentualCargaTributaria = 3.67;
  sv.FonteCargaTributaria = "IBPT";
  sv.LocalPrestacao = lpForaMunicipio;
  sv.PrestadoEmViasPublicas = true;
  sv.InfAdicional = "adicional";
  sv.xFormaPagamento = "PIX";

  // Two elements show that the numbering goes on from 001 to 002 and that values stay with their
  // own element: the referenced documents end in 1 and 2, and the amounts to deduct are 10.25 and
  // 20.25.
  for (int k = 1; k <= 2; ++k) {
    auto* d = sv.Deducao.New();
    d->DeducaoPor = dpValor;
    d->TipoDeducao = tdMateriais;
    d->CpfCnpjReferencia = "1234567800019" + std::to_string(k);
    d->NumeroNFReferencia = "NF" + std::to_string(k);
    d->ValorTotalReferencia = 100.0 * k;
    d->PercentualDeduzir = 10.5;
    d->ValorDeduzir = 10.0 * k + 0.25;
  }
  auto* q = n.Quartos.New();
  // Reading treats a room section with a blank code as the end of the list, so the room needs a
  // code to come back. The amounts below also fix two number forms: 3 is written without decimals
  // and 150.5 as "150,5".
  q->CodigoInternoQuarto = 12;
  q->QtdHospedes = 2;
  q->CheckIn = DataHora(2025, 1, 2, 12, 0, 0);
  q->QtdDiarias = 3;
  q->ValorDiaria = 150.5;
  n.email.New()->emailCC = "copia1@example.com";
  n.email.New()->emailCC = "copia2@example.com";
  auto* g = n.Genericos.New();
  g->Titulo = "Obs";
  g->Descricao = "genérico";
  auto* im = sv.Imposto.New();
  im->Codigo = 9;
  im->Descricao = "Taxa";
  im->Aliquota = 1.5;
  im->Valor = 3.75;
  auto* de = n.Despesa.New();
  de->nItemDesp = "1";
  de->xDesp = "Material";
  // The expense amount set next to this date decides whether the section counts: an expense
  // section whose vDesp is blank adds no element on reading.
  de->dDesp = DataHora(2025, 1, 2, 9, 30, 0);
  de->vDesp = 20.1;

  for (int k = 1; k <= 2; ++k) {
    auto* it = sv.ItemServico.New();
    // The break inside the description tests a value in a numbered section. A description of
    // exactly FIM would act as the end of the item list on reading, so the texts here must stay
    // clear of that word.
    it->Descricao = "Item " + std::to_string(k) + "\r\ncom quebra";
    it->CodServ = "S" + std::to_string(k);
    it->CodLCServ = "0601";
    it->CodigoCnae = "9602501";
    it->ItemListaServico = "06.01";
    it->xItemListaServico = "Cabeleireiros";
    double base = k;
    // Pointers to the item's 33 amounts and rates, so that one loop can give each its own number.
    // A field added to the format must be added here too: left at its default, it would come back
    // equal even if the reader ignored its key.
    double* valores[] = {&it->Quantidade,     &it->ValorUnitario,  &it->QtdeDiaria,     &it->ValorTaxaTurismo,
                         &it->ValorDeducoes,  &it->AliqReducao,    &it->ValorReducao,   &it->ValorISS,
                         &it->Aliquota,       &it->BaseCalculo,    &it->DescontoIncondicionado,
                         &it->DescontoCondicionado, &it->ValorTotal, &it->ValorISSRetido, &it->AliqISSST,
                         &it->ValorISSST,     &it->ValorBCCSLL,    &it->AliqRetCSLL,    &it->ValorCSLL,
                         &it->ValorBCPIS,     &it->AliqRetPIS,     &it->ValorPIS,       &it->ValorBCCOFINS,
                         &it->AliqRetCOFINS,  &it->ValorCOFINS,    &it->ValorBCINSS,    &it->AliqRetINSS,
                         &it->ValorINSS,      &it->ValorBCRetIRRF, &it->AliqRetIRRF,    &it->ValorIRRF,
                         &it->ValorTributavel, &it->totalAproxTribServ};
    // The step is added before the value is stored, so item 1 gets 2.25, 3.5 and so on up to
    // 42.25, and item 2 gets 3.25 up to 43.25. The series share no number, since their offset of 1
    // is no multiple of 1.25; an amount read into the wrong field or item changes the text.
    // Quarters are exact in binary, so rounding plays no part.
    for (double* v : valores) *v = (base += 1.25);
    it->xJustDeducao = "justificativa";
    it->Tributavel = snNao;
    it->TipoUnidade = tuQtde;
    it->Unidade = "KG";
    it->TribMunPrestador = snNao;
    it->CodMunPrestacao = "3106200";
    it->SituacaoTributaria = 2;
    it->CodCNO = "CNO1";
    it->idCnae = "ID" + std::to_string(k);
    it->DadosDeducao.TipoDeducao = tdPercentual;
    it->DadosDeducao.CpfCnpj = "12345678909";
    it->DadosDeducao.NumeroNotaFiscalReferencia = "R" + std::to_string(k);
    it->DadosDeducao.ValorTotalNotaFiscal = 99.9;
    it->DadosDeducao.PercentualADeduzir = 5;
    it->DadosDeducao.ValorADeduzir = 4.99;
    // The partner's data goes to a section of its own that carries the number of its item and
    // follows the item's deduction section. The round trip reads the partner's name back through
    // the first item to confirm the link.
    it->DadosProfissionalParceiro.IdentificacaoParceiro.CpfCnpj = "98765432100";
    it->DadosProfissionalParceiro.IdentificacaoParceiro.InscricaoMunicipal = "IMP";
    it->DadosProfissionalParceiro.RazaoSocial = "Parceira";
    it->DadosProfissionalParceiro.PercentualProfissionalParceiro = 40;
  }

  auto& ce = sv.comExt;
  ce.mdPrestacao = mpTransfronteirico;
  ce.vincPrest = vpControlada;
  // A currency code is enough to open the foreign trade section, even with the rest of the group
  // unset; ConditionalSectionsAndKeys uses 220 alone for that.
  ce.tpMoeda = 220;
  ce.vServMoeda = 300.3;
  ce.mecAFComexP = mapsACC;
  ce.mecAFComexT = matsAdmPublica;
  ce.movTempBens = mtVincDeclImport;
  ce.nDI = "DI1";
  ce.nRE = "RE1";
  ce.mdic = 1;
  sv.Locacao.categ = cSubLocacao;
  sv.Locacao.objeto = oRodovia;
  sv.Locacao.extensao = "100";
  sv.Locacao.nPostes = 4;
  sv.Evento.xNome = "Feira";
  sv.Evento.dtIni = DataHora(2025, 3, 1);
  sv.Evento.dtFim = DataHora(2025, 3, 3);
  sv.Evento.idAtvEvt = "EV1";
  sv.Evento.Endereco.CEP = "30170000";
  sv.Evento.Endereco.xMunicipio = "Belo Horizonte";
  sv.Evento.Endereco.UF = "MG";
  sv.Evento.Endereco.Endereco = "Expominas";
  sv.Evento.Endereco.Complemento = "pavilhão";
  sv.Evento.Endereco.Bairro = "Gameleira";
  sv.ExplRod.categVeic = cvAutomovel;
  sv.ExplRod.nEixos = 2;
  sv.ExplRod.rodagem = trDupla;
  sv.ExplRod.placa = "XYZ9A87";
  sv.ExplRod.sentido = "N";
  sv.ExplRod.codAcessoPed = "P1";
  sv.ExplRod.codContrato = "CT1";
  sv.infoCompl.idDocTec = "DT1";
  sv.infoCompl.docRef = "DR1";
  sv.infoCompl.xInfComp = "info";

  auto& v = sv.Valores;
  double base = 100;
  // The same method for the 33 service totals: they run from 100.75 in steps of 0.75 to 124.75.
  // They are not consistent as an invoice, and that is useful: the total of the note is 121, while
  // services less the two discounts would be 100.75 - 113.5 - 114.25 = -127. The equal texts
  // therefore show that a stated total is kept and not worked out again.
  double* vs[] = {&v.ValorServicos,   &v.ValorDeducoes,        &v.AliquotaDeducoes, &v.ValorPis,
                  &v.AliquotaPis,     &v.ValorCofins,          &v.AliquotaCofins,   &v.ValorInss,
                  &v.AliquotaInss,    &v.ValorIr,              &v.AliquotaIr,       &v.ValorCsll,
                  &v.AliquotaCsll,    &v.AliquotaCpp,          &v.ValorCpp,         &v.valorOutrasRetencoes,
                  &v.OutrasRetencoes, &v.DescontoIncondicionado, &v.DescontoCondicionado, &v.OutrosDescontos,
                  &v.ValorRepasse,    &v.BaseCalculo,          &v.Aliquota,         &v.AliquotaSN,
                  &v.ValorIss,        &v.ValorIssRetido,       &v.ValorLiquidoNfse, &v.ValorTotalNotaFiscal,
                  &v.ValorTotalTributos, &v.ValorRecebido,     &v.IrrfIndenizacao,  &v.RetencoesFederais,
                  &v.totalAproxTrib};
  for (double* x : vs) *x = (base += 0.75);
  v.JustificativaDeducao = "just";
  v.RetidoPis = snNao;
  v.RetidoCofins = snNao;
  v.RetidoInss = snNao;
  v.RetidoIr = snNao;
  v.RetidoCsll = snNao;
  v.RetidoCpp = snNao;
  v.IssRetido = stRetencao;
  v.DescricaoOutrasRetencoes = "outras";
  n.ValoresNfse.BaseCalculo = 1000.01;
  n.ValoresNfse.Aliquota = 2.5;
  n.ValoresNfse.ValorLiquidoNfse = 975.5;
  n.ValoresNfse.ValorIss = 25.01;

  // The list owns the element and New returns a pointer into it for filling. This first document
  // has a supplier and the second has none, so the section order test sees both forms: 001
  // followed by its supplier section, 002 without one.
  auto* dd = v.DocDeducao.New();
  dd->chNFSe = "CH1";
  dd->chNFe = "CH2";
  dd->nDoc = "D1";
  dd->tpDedRed = drMateriais;
  dd->xDescOutDed = "desc";
  dd->dtEmiDoc = DataHora(2025, 1, 1);
  dd->vDedutivelRedutivel = 50.5;
  dd->vDeducaoReducao = 25.25;
  dd->NFSeMun.cMunNFSeMun = "3106200";
  dd->NFSeMun.nNFSeMun = "N1";
  dd->NFSeMun.cVerifNFSeMun = "V1";
  dd->NFNFS.nNFS = "NFS1";
  dd->NFNFS.modNFS = "M1";
  dd->NFNFS.serieNFS = "S1";
  dd->fornec.Identificacao.CpfCnpj = "11444777000161";
  dd->fornec.Identificacao.InscricaoMunicipal = "IMF";
  dd->fornec.Identificacao.Nif = "NF";
  dd->fornec.Identificacao.cNaoNIF = tnnDispensado;
  dd->fornec.Identificacao.CAEPF = "CF";
  dd->fornec.Endereco.Endereco = "Rua F";
  dd->fornec.Endereco.Numero = "3";
  dd->fornec.Endereco.Complemento = "c";
  dd->fornec.Endereco.Bairro = "b";
  dd->fornec.Endereco.CEP = "30180000";
  dd->fornec.Endereco.xMunicipio = "Contagem";
  dd->fornec.Endereco.UF = "MG";
  dd->fornec.Contato.Telefone = "3133";
  dd->fornec.Contato.Email = "f@example.com";
  v.DocDeducao.New()->nDoc = "D2";  // no supplier: no supplier section

  auto& tm = v.tribMun;
  tm.tribISSQN = tiImunidade;
  tm.cPaisResult = 1058;
  tm.tpBM = tbAliquota;
  tm.nBM = "BM1";
  tm.vRedBCBM = 10.1;
  tm.pRedBCBM = 5.5;
  tm.tpSusp = tsProcessoAdm;
  tm.nProcesso = "PR1";
  tm.tpImunidade = timTemplos;
  tm.pAliq = 2.5;
  tm.tpRetISSQN = trRetidoPeloTomador;
  auto& tf = v.tribFed;
  tf.CST = cst01;
  tf.vBCPisCofins = 900;
  // A rate opens the federal tax section. The PIS amount or the withheld CSLL alone would not, and
  // the whole group would then be missing from the text.
  tf.pAliqPis = 0.65;
  tf.pAliqCofins = 3;
  tf.vPis = 5.85;
  tf.vCofins = 27;
  tf.tpRetPisCofins = trpcNaoRetido;
  tf.vRetCP = 1.1;
  tf.vRetIRRF = 2.2;
  tf.vRetCSLL = 3.3;
  auto& tt = v.totTrib;
  tt.indTotTrib = indSim;
  tt.pTotTribSN = 6;
  tt.vTotTribFed = 1;
  tt.vTotTribEst = 2;
  tt.vTotTribMun = 3;
  tt.pTotTribFed = 4;
  tt.pTotTribEst = 5;
  tt.pTotTribMun = 6.5;

  auto& cp = n.CondicaoPagamento;
  // This count controls more than its own section: while it is zero the writer omits the payment
  // condition, the issuing body and the instalments, whatever they hold.
  cp.QtdParcela = 2;
  cp.Condicao = cpAPrazo;
  // Without a due date the payment section shrinks to its count and condition, and the
  // instruction, due code and creation date set below would not be written.
  cp.DataVencimento = DataHora(2025, 3, 10);
  cp.InstrucaoPagamento = "boleto";
  cp.CodigoVencimento = 15;
  cp.DataCriacao = DataHora(2025, 1, 2, 10, 0, 0);
  n.OrgaoGerador.CodigoMunicipio = "3106200";
  n.OrgaoGerador.Uf = "MG";
  for (int k = 1; k <= 2; ++k) {
    auto* pa = cp.Parcelas.New();
    pa->Parcela = std::to_string(k);
    pa->DataVencimento = DataHora(2025, 2 + k, 10);
    // The instalments are 500.25 due on 10 March and 1000.5 due on 10 April, so both amount and
    // date tell the two sections apart.
    pa->Valor = 500.25 * k;
    pa->Condicao = cpAPrazo;
  }
}

// Pins the exact text for an untouched invoice: section order, key order, default codes and number
// forms. An optional section or key that starts to appear without data breaks it, and so does a
// reordering that key lookups would not notice.
TEST_F(IniRps, FreshInvoiceGivesTheBaseSectionsOnly) {
  // The invoice is built without the clock, so the dates here come from the writer filling in
  // unset ones: the issue date with its time, the other five as the day alone. Zero amounts are
  // written as a bare 0, and no blank line separates the sections.
  const std::string esperado =
      "[IdentificacaoNFSe]\r\nTipoXML=RPS\r\nNumero=\r\nNumeroLote=\r\nStatusNFSe=1\r\nValorCredito=0\r\n"
      "ChaveAcesso=\r\nLink=\r\nDescricaoCodigoTributacaoMunicipio=\r\nrefNF=\r\nTipoEmissao=N\r\n"
      "EmpreitadaGlobal=2\r\nModeloNFSe=\r\nCanhoto=0\r\nTransacao=1\r\n"
      "[IdentificacaoRps]\r\nSituacaoTrib=tp\r\nProducao=1\r\nStatus=1\r\nOutrasInformacoes=\r\n"
      "TipoTributacaoRps=T\r\nTipoRecolhimento=\r\nSeriePrestacao=\r\nIdentificacaoRemessa=\r\nNumero=\r\n"
      "Serie=\r\nTipo=1\r\nDataEmissao=31/12/2024 14:05:09\r\nCompetencia=31/12/2024\r\n"
      "Vencimento=31/12/2024\r\nDataPagamento=31/12/2024\r\ndhRecebimento=31/12/2024\r\nNaturezaOperacao=1\r\n"
      "PercentualCargaTributaria=0\r\nValorCargaTributaria=0\r\nPercentualCargaTributariaMunicipal=0\r\n"
      "ValorCargaTributariaMunicipal=0\r\nPercentualCargaTributariaEstadual=0\r\nValorCargaTributariaEstadual=0\r\n"
      "verAplic=\r\ntpEmit=1\r\nRegRec=\r\nFrmRec=\r\nInformacoesComplementares=\r\nSituacao=0\r\nEqptoRecibo=\r\n"
      "TipoNota=0\r\nSiglaUF=\r\nEspecieDocumento=0\r\nSerieTalonario=0\r\nFormaPagamento=0\r\nNumeroParcelas=0\r\n"
      "id_sis_legado=0\r\nDeducaoMateriais=1\r\n"
      "[Prestador]\r\nRegime=\r\nOptanteSN=2\r\nopSimpNac=\r\nOptanteMEISimei=2\r\ncrc=\r\ncrc_estado=\r\n"
      "IncentivadorCultural=2\r\nCNPJ=\r\nInscricaoMunicipal=\r\nRegimeApuracaoSN=\r\nInscricaoEstadual=\r\n"
      "NIF=\r\ncNaoNIF=0\r\nCAEPF=\r\nTipoPessoa=1\r\nRazaoSocial=\r\nNomeFantasia=\r\nTipoLogradouro=\r\n"
      "Logradouro=\r\nNumero=\r\nComplemento=\r\nBairro=\r\nCodigoMunicipio=\r\nxMunicipio=\r\nUF=\r\n"
      "CodigoPais=0\r\nxPais=\r\nCEP=\r\nDDD=\r\nTelefone=\r\nEmail=\r\nxSite=\r\n"
      "[Tomador]\r\nTipo=1\r\nCNPJCPF=\r\nInscricaoMunicipal=\r\nNIF=\r\ncNaoNIF=0\r\nCAEPF=\r\n"
      "DocEstrangeiro=\r\nInscricaoEstadual=\r\nRazaoSocial=\r\nNomeFantasia=\r\nEnderecoInformado=1\r\n"
      "TipoLogradouro=\r\nLogradouro=\r\nNumero=\r\nComplemento=\r\nBairro=\r\nTipoBairro=\r\n"
      "CodigoMunicipio=\r\nxMunicipio=\r\nUF=\r\nCodigoPais=0\r\nCEP=\r\nPontoReferencia=\r\nxPais=\r\nDDD=\r\n"
      "TipoTelefone=\r\nTelefone=\r\nEmail=\r\nAtualizaTomador=1\r\nTomadorExterior=2\r\n"
      "[Servico]\r\nItemListaServico=\r\nxItemListaServico=\r\nCodigoCnae=\r\nCodigoTributacaoMunicipio=\r\n"
      "xCodigoTributacaoMunicipio=\r\nDiscriminacao=\r\nDescricao=\r\nCodigoMunicipio=\r\nCodigoPais=0\r\n"
      "ExigibilidadeISS=1\r\nIdentifNaoExigibilidade=\r\nMunicipioIncidencia=0\r\nxMunicipioIncidencia=\r\n"
      "NumeroProcesso=\r\nMunicipioPrestacaoServico=\r\nUFPrestacao=\r\nResponsavelRetencao=1\r\n"
      "TipoLancamento=N\r\nValorTotalRecebido=0\r\nOperacao=A\r\nTributacao=C\r\nCodigoNBS=\r\n"
      "CodigoInterContr=\r\nCFPS=\r\nBairro=\r\nCEP=\r\nxMunicipio=\r\nComplemento=\r\nLogradouro=\r\n"
      "Numero=\r\nxPais=\r\nUF=\r\nValorCargaTributaria=0\r\nPercentualCargaTributaria=0\r\n"
      "FonteCargaTributaria=\r\nLocalPrestacao=1\r\nPrestadoEmViasPublicas=0\r\nInfAdicional=\r\n"
      "xFormaPagamento=\r\n"
      "[Valores]\r\nValorServicos=0\r\nValorDeducoes=0\r\nAliquotaDeducoes=0\r\nJustificativaDeducao=\r\n"
      "ValorPis=0\r\nAliquotaPis=0\r\nRetidoPis=1\r\nValorCofins=0\r\nAliquotaCofins=0\r\nRetidoCofins=1\r\n"
      "ValorInss=0\r\nAliquotaInss=0\r\nRetidoInss=1\r\nValorIr=0\r\nAliquotaIr=0\r\nRetidoIr=1\r\n"
      "ValorCsll=0\r\nAliquotaCsll=0\r\nRetidoCsll=1\r\nISSRetido=2\r\nAliquotaCpp=0\r\nValorCpp=0\r\n"
      "RetidoCpp=1\r\nvalorOutrasRetencoes=0\r\nOutrasRetencoes=0\r\nDescricaoOutrasRetencoes=\r\n"
      "DescontoIncondicionado=0\r\nDescontoCondicionado=0\r\nOutrosDescontos=0\r\nValorRepasse=0\r\n"
      "BaseCalculo=0\r\nAliquota=0\r\nAliquotaSN=0\r\nValorIss=0\r\nValorIssRetido=0\r\nValorLiquidoNfse=0\r\n"
      "ValorTotalNotaFiscal=0\r\nValorTotalTributos=0\r\nValorRecebido=0\r\nIrrfIndenizacao=0\r\n"
      "RetencoesFederais=0\r\ntotalAproxTrib=0\r\n"
      "[ValoresNFSe]\r\nBaseCalculo=0\r\nAliquota=0\r\nValorLiquidoNfse=0\r\nValorIss=0\r\n"
      "[totTrib]\r\nindTotTrib=0\r\npTotTribSN=0\r\nvTotTribFed=0\r\nvTotTribEst=0\r\nvTotTribMun=0\r\n"
      "pTotTribFed=0\r\npTotTribEst=0\r\npTotTribMun=0\r\n";
  EXPECT_EQ(Gerar(nfse), esperado);

  // An invoice read from an answer is marked as an NFS-e.
  nfse.tpXML = txmlEspelho;
  EXPECT_EQ(Ini(Gerar(nfse)).ReadString("IdentificacaoNFSe", "TipoXML", ""), "NFSE");
}

// Writes, reads into a new invoice and writes again. Comparing the two texts covers the whole
// format without naming each field: a key the reader skips falls back to a default and changes the
// second text. It cannot see a field that the writer omits both times, which is why some values
// are checked directly too.
TEST_F(IniRps, FullInvoiceRoundTrip) {
  PreencherNota(nfse);
  const std::string texto = Gerar(nfse);

  TNFSe lida;
  // Fatal on purpose: if reading fails, the element accesses further down would index into empty
  // lists.
  ASSERT_TRUE(Ler(texto, lida));
  // Writing what was read gives the same text: every field of every section came back.
  EXPECT_EQ(Gerar(lida), texto);

  // A few fields checked directly, where the text alone could hide a fault.
  EXPECT_EQ(lida.OutrasInformacoes, "linha 1\r\nlinha 2");
  EXPECT_EQ(lida.Servico.Discriminacao, "Corte\r\nEscova\r\nHidratação\r\nFim");
  EXPECT_EQ(lida.Servico.ItemServico.Items(1)->Descricao, "Item 2\r\ncom quebra");
  EXPECT_EQ(lida.Prestador.RazaoSocial, "Salão Beleza & Cia");
  EXPECT_EQ(lida.Prestador.Endereco.Bairro, "Centro Histórico");
  EXPECT_EQ(lida.Prestador.cUF, 31);
  EXPECT_DOUBLE_EQ(lida.Prestador.ValorReceitaBruta, 250000.75);
  EXPECT_DOUBLE_EQ(lida.DataEmissao, nfse.DataEmissao);
  EXPECT_DOUBLE_EQ(lida.NfseCancelamento.DataHora, nfse.NfseCancelamento.DataHora);
  EXPECT_EQ(lida.InfID.ID, "NFS123");
  // cNFSe is filled by the reader and is not a copy of Numero: it must be non-zero and different
  // from 2024001. The exact value is left open.
  EXPECT_NE(lida.cNFSe, 0);
  EXPECT_NE(lida.cNFSe, 2024001);
  EXPECT_EQ(lida.Servico.ItemServico.Count(), 2);
  EXPECT_EQ(lida.CondicaoPagamento.Parcelas.Count(), 2);
  EXPECT_EQ(lida.email.Count(), 2);
  EXPECT_EQ(lida.Servico.Valores.DocDeducao.Count(), 2);
  EXPECT_EQ(lida.Servico.ItemServico.Items(0)->DadosProfissionalParceiro.RazaoSocial, "Parceira");

  // Key forms of the fixed Brazilian profile.
  const TMemIniFile ini = Ini(texto);
  // Reads the raw strings, since writer and reader could agree with each other on a wrong form.
  // Decimals take a comma and thousands no separator; dates are day/month/year, with a time for
  // the issue date and without one for Competencia.
  EXPECT_EQ(ini.ReadString("Quartos001", "ValorDiaria", ""), "150,5");
  EXPECT_EQ(ini.ReadString("Quartos001", "QtdDiarias", ""), "3");
  EXPECT_EQ(ini.ReadString("IdentificacaoRps", "DataEmissao", ""), "02/01/2025 10:11:12");
  EXPECT_EQ(ini.ReadString("IdentificacaoRps", "Competencia", ""), "31/01/2025");
  EXPECT_EQ(ini.ReadString("Servico", "Discriminacao", ""), "Corte|Escova|Hidratação|Fim");
  // The default "x" separates two cases: an empty result means the key is present without a value,
  // whereas a missing key would return "x".
  EXPECT_EQ(ini.ReadString("Servico", "CFPS", "x"), "");
  EXPECT_EQ(ini.ReadString("Prestador", "ValorReceitaBruta", ""), "250000,75");
}

TEST_F(IniRps, SectionOrderOfListsAndGroups) {
  PreencherNota(nfse);
  const auto secoes = Ini(Gerar(nfse)).ReadSections();
  // The width of the number belongs to the list: three digits for items, two for instalments, one
  // for e-mails. The sections nested under an item follow it before the next item begins, and
  // OrgaoGerador stands between the payment condition and its instalments. The names are part of
  // the format as spelled, DadosProssionalParceiro included; changing a letter would make stored
  // texts unreadable.
  const std::vector<std::string> esperado = {
      "IdentificacaoNFSe", "IdentificacaoRps", "RpsSubstituido", "NFSeSubstituicao", "NFSeCancelamento",
      "Prestador", "Tomador", "Intermediario", "Transportadora", "ConstrucaoCivil", "Servico", "Deducoes001",
      "Deducoes002", "Quartos001", "Email1", "Email2", "Genericos1", "Impostos001", "Despesas001", "Itens001",
      "DadosDeducao001", "DadosProssionalParceiro001", "Itens002", "DadosDeducao002",
      "DadosProssionalParceiro002", "ComercioExterior", "LocacaoSubLocacao", "Evento", "Rodoviaria",
      "InformacoesComplementares", "Valores", "ValoresNFSe", "DocumentosDeducoes001",
      "DocumentosDeducoesFornecedor001", "DocumentosDeducoes002", "tribMun", "tribFederal", "totTrib",
      "CondicaoPagamento", "OrgaoGerador", "Parcelas01", "Parcelas02"};
  EXPECT_EQ(secoes, esperado);
}

// One invoice is built up step by step, so the order matters: a section shown to be absent must be
// checked before a later step supplies what opens it.
TEST_F(IniRps, ConditionalSectionsAndKeys) {
  // Cancellation: a reason of blanks alone writes nothing; a date alone writes the section.
  nfse.MotivoCancelamento = "   ";
  EXPECT_FALSE(Ini(Gerar(nfse)).SectionExists("NFSeCancelamento"));
  nfse.NfseCancelamento.DataHora = DataHora(2025, 1, 1, 10, 0, 0);
  EXPECT_EQ(Ini(Gerar(nfse)).ReadString("NFSeCancelamento", "DataHora", ""), "01/01/2025 10:00:00");

  // Intermediary without street or CEP: identification, IssRetido and contact only.
  nfse.Intermediario.Identificacao.CpfCnpj = "11222333000181";
  // A district by itself does not open the address, so this text must not reach the section; the
  // key list below has no Bairro.
  nfse.Intermediario.Endereco.Bairro = "ignorado";
  const std::vector<std::string> chaves = {"CNPJCPF", "InscricaoMunicipal", "NIF",      "cNaoNIF", "CAEPF",
                                           "RazaoSocial", "IssRetido",      "Telefone", "Email"};
  EXPECT_EQ(Ini(Gerar(nfse)).ReadSection("Intermediario"), chaves);

  // Payment: nothing without an instalment count; with a count and no due date only two keys.
  nfse.OrgaoGerador.Uf = "MG";
  // An instalment exists and the issuing body has a state, yet neither is written: the count is
  // still zero. After it is set to 2, both appear with this one instalment, so the count works as
  // a switch and is not compared with the length of the list.
  nfse.CondicaoPagamento.Parcelas.New()->Parcela = "1";
  EXPECT_FALSE(Ini(Gerar(nfse)).SectionExists("CondicaoPagamento"));
  EXPECT_FALSE(Ini(Gerar(nfse)).SectionExists("OrgaoGerador"));
  EXPECT_FALSE(Ini(Gerar(nfse)).SectionExists("Parcelas01"));
  nfse.CondicaoPagamento.QtdParcela = 2;
  const TMemIniFile ini = Ini(Gerar(nfse));
  EXPECT_EQ(ini.ReadSection("CondicaoPagamento"), (std::vector<std::string>{"QtdParcela", "Condicao"}));
  EXPECT_TRUE(ini.SectionExists("OrgaoGerador"));
  EXPECT_TRUE(ini.SectionExists("Parcelas01"));

  // Federal taxes only for rates or withheld IR / CP; foreign trade for a currency alone.
  nfse.Servico.Valores.tribFed.vPis = 5;
  nfse.Servico.Valores.tribFed.vRetCSLL = 5;
  EXPECT_FALSE(Ini(Gerar(nfse)).SectionExists("tribFederal"));
  nfse.Servico.Valores.tribFed.vRetCP = 1;
  EXPECT_TRUE(Ini(Gerar(nfse)).SectionExists("tribFederal"));
  nfse.Servico.comExt.tpMoeda = 220;
  EXPECT_TRUE(Ini(Gerar(nfse)).SectionExists("ComercioExterior"));

  // Optional keys are absent, not empty, without a value.
  const TMemIniFile vazio = Ini(Gerar(nfse));
  // Asks whether the key exists, because reading an empty string back would look the same for a
  // missing key and an empty one. The key name is added to the failure message to tell the turns
  // of the loop apart.
  for (const char* k : {"CodigoVerificacao", "ID", "NfseSubstituida", "NfseSubstituidora", "Assinatura"})
    EXPECT_FALSE(vazio.ValueExists("IdentificacaoNFSe", k)) << k;
  for (const char* k : {"Anexo", "ValorReceitaBruta", "DataInicioAtividade", "DataOptanteSimplesNacional"})
    EXPECT_FALSE(vazio.ValueExists("Prestador", k)) << k;
}

// Layouts without a code of the work still state its registrations and address: an
// invoice read from one keeps them through the INI form.
TEST_F(IniRps, ConstructionWorkWithoutItsCodeIsKept) {
  EXPECT_FALSE(Ini(Gerar(nfse)).SectionExists("ConstrucaoCivil"));
  nfse.ConstrucaoCivil.nCei = "123456789012";
  nfse.ConstrucaoCivil.Endereco.Endereco = "Rua da Obra";
  nfse.ConstrucaoCivil.Endereco.Bairro = "Centro";
  TNFSe lida;
  ASSERT_TRUE(Ler(Gerar(nfse), lida));
  EXPECT_EQ(lida.ConstrucaoCivil.CodigoObra, "");
  EXPECT_EQ(lida.ConstrucaoCivil.nCei, "123456789012");
  EXPECT_EQ(lida.ConstrucaoCivil.Endereco.Endereco, "Rua da Obra");
  EXPECT_EQ(lida.ConstrucaoCivil.Endereco.Bairro, "Centro");
  // The address keys still come only with a street or a postal code.
  TNFSe soArt;
  // A second invoice, because nfse already has a street and would write the address keys. The
  // registration alone opens the section, but not the address.
  soArt.ConstrucaoCivil.Art = "ART1";
  EXPECT_EQ(Ini(Gerar(soArt)).ReadString("ConstrucaoCivil", "Art", ""), "ART1");
  EXPECT_FALSE(Ini(Gerar(soArt)).ValueExists("ConstrucaoCivil", "Logradouro"));
}

TEST_F(IniRps, LineBreaksNeverSplitAValue) {
  // A break in any text would otherwise open lines (even sections) of their own.
  nfse.Tomador.RazaoSocial = "Ana\r\n[Prestador]\r\nCNPJ=00000000000000\nfim\rx";
  nfse.Servico.Descricao = "   ";
  const std::string texto = Gerar(nfse);
  const TMemIniFile ini = Ini(texto);
  EXPECT_EQ(ini.ReadString("Tomador", "RazaoSocial", ""), "Ana|[Prestador]|CNPJ=00000000000000|fim|x");
  EXPECT_EQ(ini.ReadString("Prestador", "CNPJ", "?"), "");
  EXPECT_EQ(ini.ReadString("Servico", "Descricao", "?"), "");  // blanks kept, trimmed by the INI reading
  // No empty line may appear, even where a value holds blanks alone, and the text must end in a
  // line end so that the last key is complete.
  EXPECT_EQ(texto.find("\r\n\r\n"), std::string::npos);
  EXPECT_EQ(texto.substr(texto.size() - 2), "\r\n");
  // A break text that is itself a line break cannot be used: a blank takes its place.
  p->GetConfigGeral().QuebradeLinha = "\r\n";
  // Here the configured text is CR LF itself. Using it would put the breaks back, so each is
  // replaced by one space; nfse still holds the name with four breaks from above.
  EXPECT_EQ(Ini(Gerar(nfse)).ReadString("Tomador", "RazaoSocial", ""), "Ana [Prestador] CNPJ=00000000000000 fim x");
}

TEST_F(IniRps, ListsLongerThanTheirNumberingAreRefused) {
  // The number of an e-mail section has one digit, so nine is the limit. The tenth makes the
  // writer throw and not drop the entry. The list is cleared afterwards, since it would make the
  // following calls throw as well.
  for (int i = 0; i < 9; ++i) nfse.email.New()->emailCC = "e" + std::to_string(i);
  EXPECT_TRUE(Ini(Gerar(nfse)).SectionExists("Email9"));
  nfse.email.New()->emailCC = "décimo";
  EXPECT_THROW(Gerar(nfse), EVexaNFSeException);
  nfse.email.Clear();

  // 999 items fill the three-digit range exactly. Reading number 100 as well as 999 shows that
  // both kept their own section; the thousandth must be refused before it can take over a name
  // already in use.
  for (int i = 0; i < 999; ++i) nfse.Servico.ItemServico.New()->Descricao = "i" + std::to_string(i + 1);
  const TMemIniFile ini = Ini(Gerar(nfse));
  EXPECT_EQ(ini.ReadString("Itens999", "Descricao", ""), "i999");
  EXPECT_EQ(ini.ReadString("Itens100", "Descricao", ""), "i100");
  nfse.Servico.ItemServico.New()->Descricao = "i1000";
  // A try block and not EXPECT_THROW, so that the message can be checked for the name of the list
  // at fault. FAIL leaves the test at once if nothing was thrown.
  try {
    Gerar(nfse);
    FAIL() << "the 1000th item would overwrite Itens100";
  } catch (const EVexaNFSeException& e) {
    EXPECT_NE(std::string(e.what()).find("Itens"), std::string::npos) << e.what();
  }
  nfse.Servico.ItemServico.Clear();

  // Needed for the check to mean anything: with a count of zero the instalments are not written at
  // all, and the hundredth would pass without an exception.
  nfse.CondicaoPagamento.QtdParcela = 100;
  for (int i = 0; i < 100; ++i) nfse.CondicaoPagamento.Parcelas.New()->Parcela = std::to_string(i + 1);
  EXPECT_THROW(Gerar(nfse), EVexaNFSeException);

  // The arguments are name, number and digits. The number is padded to that width, so 1 with width
  // 2 gives "01", and a number that needs more digits throws: 9 fits in one digit, 10 does not.
  EXPECT_EQ(TNFSeWClass::NomeSecaoIni("Parcelas", 1, 2), "Parcelas01");
  EXPECT_EQ(TNFSeWClass::NomeSecaoIni("Genericos", 9, 1), "Genericos9");
  EXPECT_THROW(TNFSeWClass::NomeSecaoIni("Genericos", 10, 1), EVexaNFSeException);
}

TEST_F(IniRps, ReadingListsStopAtTheFirstGap) {
  // One text for the ways a list ends. A missing number stops it, so Deducoes004 and Genericos3
  // are not reached. A stop word does too: FIM in Itens002 hides Itens003. For rooms and expenses
  // a blank key value has the same effect.
  const std::string texto =
      "[Deducoes001]\nValorDeduzir=1\n[Deducoes002]\nValorDeduzir=2\n[Deducoes004]\nValorDeduzir=4\n"
      "[Itens001]\nDescricao=\n[Itens002]\nDescricao=FIM\n[Itens003]\nDescricao=nunca\n"
      "[Quartos001]\nCodigoInternoQuarto=\n[Impostos001]\nValor=abc\n[Despesas001]\nvDesp=\n"
      "[Genericos1]\nTitulo=t\n[Genericos3]\nTitulo=x\n[Parcelas01]\nParcela=\n";
  ASSERT_TRUE(Ler(texto, nfse));
  EXPECT_EQ(nfse.Servico.Deducao.Count(), 2);
  EXPECT_DOUBLE_EQ(nfse.Servico.Deducao.Items(1)->ValorDeduzir, 2);
  ASSERT_EQ(nfse.Servico.ItemServico.Count(), 1);  // an empty description still makes an item
  EXPECT_EQ(nfse.Servico.ItemServico.Items(0)->Descricao, "");
  EXPECT_EQ(nfse.Quartos.Count(), 0);
  ASSERT_EQ(nfse.Servico.Imposto.Count(), 1);  // a value that is no number still makes an element
  EXPECT_DOUBLE_EQ(nfse.Servico.Imposto.Items(0)->Valor, 0);
  EXPECT_EQ(nfse.Despesa.Count(), 0);
  EXPECT_EQ(nfse.Genericos.Count(), 1);
  ASSERT_EQ(nfse.CondicaoPagamento.Parcelas.Count(), 1);
  // The instalment states neither number nor due date, yet it counts as an element because its key
  // exists. The missing date is taken from the reader's clock.
  EXPECT_DOUBLE_EQ(nfse.CondicaoPagamento.Parcelas.Items(0)->DataVencimento, relogio.valor);

  // Reading into the same invoice again appends.
  ASSERT_TRUE(Ler(texto, nfse));
  // The lists double, from 2 to 4 and from 1 to 2. Code that wants a fresh result must pass a new
  // invoice or clear the lists before reading again.
  EXPECT_EQ(nfse.Servico.Deducao.Count(), 4);
  EXPECT_EQ(nfse.Servico.ItemServico.Count(), 2);
}

TEST_F(IniRps, ReadingDefaultsAndRules) {
  // The amounts cover both separator orders. In "1.234,56" and in "1,234.56" the last separator is
  // the decimal one, so both give 1234.56, while "abc" gives 0 and no failure. Numero, UF and the
  // version are left out to show what takes their place.
  const std::string texto =
      "[IdentificacaoRps]\nDataEmissao=05/06/2025 07:08:09\n"
      "[Prestador]\nCNPJ=1\n"
      "[Servico]\nMunicipioPrestacaoServico=\n"
      "[Valores]\nValorServicos=100\nDescontoCondicionado=10\nDescontoIncondicionado=5\nValorPis=1.234,56\n"
      "ValorCofins=1,234.56\nValorInss=abc\ndsImpostos=impostos\n";
  // A value other than the default, set before reading: only then can the test tell a field left
  // alone from one reset to its default.
  nfse.TipoTributacaoRPS = ttTribforaMun;
  // Set to true so that the change can be seen. Reading this text switches it off, which means
  // that LerIni writes to the provider's configuration as well as to the invoice, and later
  // readings with the same provider find it changed.
  p->GetConfigGeral().ImprimirLocalPrestServ = true;
  ASSERT_TRUE(Ler(texto, nfse));
  const TDateTime emissao = DataHora(2025, 6, 5, 7, 8, 9);
  EXPECT_DOUBLE_EQ(nfse.DataEmissao, emissao);
  // One key fills both issue dates; the text states no separate date for the RPS.
  EXPECT_DOUBLE_EQ(nfse.DataEmissaoRps, emissao);
  EXPECT_EQ(nfse.TipoTributacaoRPS, ttTribforaMun);  // key missing: unchanged
  // A missing number reads as "0" and not as empty, unlike the state two checks below. Code that
  // tests for an absent RPS number after reading must expect both forms.
  EXPECT_EQ(nfse.IdentificacaoRps.Numero, "0");
  EXPECT_EQ(nfse.verAplic, "VexaNFSeX-1.00");
  // The state number falls back to 35 while the state's letters stay empty, so the two fields can
  // disagree for a provider without an address.
  EXPECT_EQ(nfse.Prestador.cUF, 35);
  EXPECT_EQ(nfse.Prestador.Endereco.UF, "");
  EXPECT_EQ(nfse.OptanteSimplesNacional, snSim);
  EXPECT_FALSE(p->GetConfigGeral().ImprimirLocalPrestServ);
  EXPECT_EQ(nfse.Servico.TipoLancamento, tlSimplesNacional);  // the default code "P"
  // A missing key reads as true, although the writer gives 0 for an untouched invoice. The key
  // therefore has to be in the text for false to survive a round trip.
  EXPECT_TRUE(nfse.Servico.PrestadoEmViasPublicas);
  const auto& v = nfse.Servico.Valores;
  // No total is stated, so it is worked out: 100 for the services, less 10 and 5 for the two
  // discounts, gives 85.
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 85);
  EXPECT_DOUBLE_EQ(v.ValorPis, 1234.56);
  EXPECT_DOUBLE_EQ(v.ValorCofins, 1234.56);
  EXPECT_DOUBLE_EQ(v.ValorInss, 0);
  EXPECT_EQ(v.dsImpostos, "impostos");

  // A district that arrived as UTF-8 read one byte per character is repaired.
  TNFSe outra;
  // "ã" is the bytes C3 A3. Taken as two characters and encoded again, they become C3 83 and C2
  // A3, the sequence written here; "é" goes the same way from C3 A9. The hex escape before "o"
  // ends there because "o" is no hex digit.
  ASSERT_TRUE(Ler("[Prestador]\nBairro=S\xC3\x83\xC2\xA3o Jos\xC3\x83\xC2\xA9\n", outra));
  EXPECT_EQ(outra.Prestador.Endereco.Bairro, "São José");
  // The counterpart: correct UTF-8 also has bytes above 7F, so a repair triggered by those alone
  // would damage it. Reusing the same invoice is fine here, as the district is a single value and
  // is replaced.
  ASSERT_TRUE(Ler("[Prestador]\nBairro=São José\n", outra));
  EXPECT_EQ(outra.Prestador.Endereco.Bairro, "São José");
}

// A code outside its table states nothing: the withholding and the Simples regime are
// read as not stated (never "1"), each with an alert naming the key and the text.
TEST_F(IniRps, UnknownWithholdingAndRegimeCodesAreNotStated) {
  // The reader is built by hand and not through Ler because the alerts are kept in the reader,
  // which Ler destroys before it returns.
  auto r = TNFSeRClass::Criar<TNFSeRClass>(p);
  r->NFSe = &nfse;
  r->Relogio = &relogio;
  // The second code, 10, begins with a valid-looking digit: it must be compared as a whole and not
  // cut to 1. The result of LerIni is still true, so an unknown code is reported as an alert and
  // does not fail the reading.
  r->Arquivo = "[Prestador]\nRegimeApuracaoSN=4\n[tribFederal]\nvPis=10\ntpRetPisCofins=10\n";
  ASSERT_TRUE(r->LerIni());
  EXPECT_EQ(RegimeApuracaoSNToStr(nfse.RegimeApuracaoSN), "");
  EXPECT_EQ(tpRetPisCofinsToStr(nfse.Servico.Valores.tribFed.tpRetPisCofins), "");
  // The alerts come in the order the sections are read, provider before federal taxes. The
  // comparison covers the full list, so an extra or repeated alert fails as well.
  EXPECT_EQ(r->ListaDeAlertas, (std::vector<std::string>{"Código desconhecido em RegimeApuracaoSN: \"4\"",
                                                         "Código desconhecido em tpRetPisCofins: \"10\""}));
}

TEST_F(IniRps, OnlyRpsDocumentsAreReadByTheBase) {
  // The type is compared with its case: "rps" is not taken for "RPS". For both values LerIni
  // returns true and leaves the number empty, so true does not prove that something was read.
  for (const char* tipo : {"NFSE", "rps"}) {
    TNFSe n;
    ASSERT_TRUE(Ler(std::string("[IdentificacaoNFSe]\nTipoXML=") + tipo + "\nNumero=5\n", n));
    EXPECT_EQ(n.Numero, "") << tipo;
  }
  TNFSe n;
  // Without an identification section there is no TipoXML to compare, and the document is read as
  // an RPS.
  ASSERT_TRUE(Ler("[IdentificacaoRps]\nNumero=9\n", n));
  EXPECT_EQ(n.IdentificacaoRps.Numero, "9");
}

// ---- Entry points: INI text and INI file are separate; nothing guesses.

class IniEntradas : public ::testing::Test {
protected:
  TVexaNFSeX c;
  // A reference to the list inside c and not a copy, so it must follow c in the declarations.
  TNotasFiscais& l = c.NotasFiscais();
  TempDir dir;
  // Chosen before the first INI call, since the writer and the reader are made by the provider.
  // Here they come from its factory methods and not from direct construction as in IniRps.
  void SetUp() override { c.SetProvedor(proConam, ve100); }
};

TEST_F(IniEntradas, TextAndFileAreSeparate) {
  TNotaFiscal* n = l.New();
  n->NFSe().IdentificacaoRps.Numero = "41";
  // This fixture sets no fixed clock. The writer fills unset dates with the current time, so
  // setting the six dates here keeps the text the same from run to run.
  n->NFSe().DataEmissao = DataHora(2025, 1, 2);
  n->NFSe().Competencia = n->NFSe().Vencimento = n->NFSe().DataPagamento = n->NFSe().dhRecebimento =
      DataHora(2025, 1, 2);
  const std::string texto = l.GerarIni();
  EXPECT_NE(texto.find("Numero=41"), std::string::npos);

  const std::string arquivo = (dir / "rps.ini").string();
  WriteFile(arquivo, texto);

  // Loading appends. The invoice the text was made from stays at position 0, this copy becomes 1
  // and the one loaded from the file becomes 2.
  EXPECT_TRUE(l.LoadFromIni(texto));
  EXPECT_EQ(l.Items(1)->NFSe().IdentificacaoRps.Numero, "41");
  EXPECT_TRUE(l.LoadFromIniFile(arquivo));
  EXPECT_EQ(l.Items(2)->NFSe().IdentificacaoRps.Numero, "41");
  EXPECT_EQ(l.Count(), 3);

  // A file name given as text is not INI text; a text given as file name is no file.
  try {
    // The path names a file that exists, so it is the strongest case for text being taken as text:
    // the method must refuse it and not open the file. The exact message is compared, hence the
    // try block.
    l.LoadFromIni(arquivo);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "String INI informada não é válida.");
  }
  // The opposite mix-up, then a missing file and an empty name. They must throw and not return
  // false, so a caller has to be ready to catch.
  EXPECT_THROW(l.LoadFromIniFile(texto), Exception);
  EXPECT_THROW(l.LoadFromIniFile((dir / "falta.ini").string()), Exception);
  EXPECT_THROW(l.LoadFromIniFile(""), Exception);
  EXPECT_EQ(l.Count(), 3);  // failed loads leave no empty entry behind
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
