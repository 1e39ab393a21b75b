/*
 * Supplies the sample documents, the table of named getters and the signing helpers that tests of
 * the national NFS-e layout draw on. The filling functions write into a TNFSe passed by the
 * caller, and CamposDPS then reads such an object back as labelled strings, so two objects can be
 * compared entry by entry. NFSeNacional wraps a finished DPS in the XML of an issued note, and
 * NFSeNacionalAssinada signs first the inner and then the outer document. Signing goes through one
 * lazily built signer shared by the whole process, while ErrosAssinatura checks the result
 * independently with the xmlsec1 command.
 */
#include "PadraoNacionalTestSupport.hpp"

#include "TestCerts.hpp"
#include "TestXmlsec.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {

namespace {

// What every sample shares: series 1, issue on 10/03/2026, service in São Paulo.
void PreencherComum(TNFSe& n, const std::string& Numero) {
  n.IdentificacaoRps.Serie = "1";
  n.IdentificacaoRps.Numero = Numero;
  // The issue moment carries a time of day, 09:30:15, while Competencia below is the bare date, so
  // mixing the two up changes the text the getters give.
  n.DataEmissao = EncodeDateTime(2026, 3, 10, 9, 30, 15);
  n.Competencia = EncodeDate(2026, 3, 10);
  n.verAplic = "Quorvane 0.1";
  n.Prestador.Endereco.CodigoMunicipio = "3550308";
  n.Prestador.Endereco.UF = "SP";
  n.Servico.CodigoMunicipio = "3550308";
  n.Servico.ItemListaServico = "010101";
}

// Sets the six parts of an address inside Brazil. Complemento, CodigoPais and xMunicipio keep
// whatever the object already held, so a caller that wants them sets them itself, as the taker of
// PreencherPrestadorCNPJ does with Complemento.
void PreencherEnderecoNacional(TEndereco& e, const std::string& Municipio, const std::string& UF,
                               const std::string& CEP, const std::string& Rua) {
  e.CodigoMunicipio = Municipio;
  e.UF = UF;
  e.CEP = CEP;
  e.Endereco = Rua;
  e.Numero = "100";
  e.Bairro = "Centro";
}

// Appends the same 17 getters for one party, with Nome as the prefix of their labels. The four
// functions hide where each party keeps its data: the provider's identification is in
// IdentificacaoPrestador, the intermediary's in Identificacao. The lambdas capture by value
// because they live on in the table after this call returns; capturing by reference would leave
// them pointing at dead parameters. OnlyNumber turns "529.982.247-25" into "52998224725", whereas
// CEP is read exactly as stored, hyphen included.
void AdicionarPessoa(std::vector<Campo>& c, const std::string& Nome,
                     std::function<const TIdentificacao&(const TNFSe&)> Id,
                     std::function<const std::string&(const TNFSe&)> RazaoSocial,
                     std::function<const TEndereco&(const TNFSe&)> End,
                     std::function<const TContato&(const TNFSe&)> Contato) {
  // Documents and telephones are written as their digits.
  c.push_back({Nome + ".CpfCnpj", [=](const TNFSe& n) { return OnlyNumber(Id(n).CpfCnpj); }});
  c.push_back({Nome + ".Nif", [=](const TNFSe& n) { return Id(n).Nif; }});
  c.push_back({Nome + ".cNaoNIF", [=](const TNFSe& n) { return Int(Id(n).cNaoNIF); }});
  c.push_back({Nome + ".CAEPF", [=](const TNFSe& n) { return Id(n).CAEPF; }});
  c.push_back({Nome + ".InscricaoMunicipal", [=](const TNFSe& n) { return Id(n).InscricaoMunicipal; }});
  c.push_back({Nome + ".RazaoSocial", [=](const TNFSe& n) { return RazaoSocial(n); }});
  c.push_back({Nome + ".Endereco.CodigoMunicipio", [=](const TNFSe& n) { return End(n).CodigoMunicipio; }});
  c.push_back({Nome + ".Endereco.CodigoPais", [=](const TNFSe& n) { return Int(End(n).CodigoPais); }});
  c.push_back({Nome + ".Endereco.CEP", [=](const TNFSe& n) { return End(n).CEP; }});
  c.push_back({Nome + ".Endereco.xMunicipio", [=](const TNFSe& n) { return End(n).xMunicipio; }});
  c.push_back({Nome + ".Endereco.UF", [=](const TNFSe& n) { return End(n).UF; }});
  c.push_back({Nome + ".Endereco.Endereco", [=](const TNFSe& n) { return End(n).Endereco; }});
  c.push_back({Nome + ".Endereco.Numero", [=](const TNFSe& n) { return End(n).Numero; }});
  c.push_back({Nome + ".Endereco.Complemento", [=](const TNFSe& n) { return End(n).Complemento; }});
  c.push_back({Nome + ".Endereco.Bairro", [=](const TNFSe& n) { return End(n).Bairro; }});
  c.push_back({Nome + ".Contato.Telefone", [=](const TNFSe& n) { return OnlyNumber(Contato(n).Telefone); }});
  c.push_back({Nome + ".Contato.Email", [=](const TNFSe& n) { return Contato(n).Email; }});
}

}  // namespace

// Turns an amount into the text used by the getters, so values are compared in their formatted
// form and not as raw doubles.
std::string Num(double v) { return FloatToString(v); }
// Enum fields also pass through here by implicit conversion, so the getters show an enumerator's
// numeric value and not its name.
std::string Int(int v) { return std::to_string(v); }

// Returns the getter table, built once on the first call and shared afterwards, so the reference
// stays valid until the program ends. Its order is fixed: the general data, then provider, taker
// and intermediary, then service and values. A TNFSe field without an entry here goes unnoticed by
// a comparison made through this table, so a new field needs a new entry.
const std::vector<Campo>& CamposDPS() {
  static const std::vector<Campo> c = [] {
    std::vector<Campo> c{
        {"IdentificacaoRps.Serie", [](const TNFSe& n) { return n.IdentificacaoRps.Serie; }},
        {"IdentificacaoRps.Numero", [](const TNFSe& n) { return n.IdentificacaoRps.Numero; }},
        {"DataEmissao", [](const TNFSe& n) { return DateTimeTodh(n.DataEmissao); }},
        {"Competencia", [](const TNFSe& n) { return DateTimeTodh(n.Competencia); }},
        {"verAplic", [](const TNFSe& n) { return n.verAplic; }},
        {"tpEmit", [](const TNFSe& n) { return Int(n.tpEmit); }},
        {"cMotivoEmisTI", [](const TNFSe& n) { return Int(n.cMotivoEmisTI); }},
        {"subst.chSubstda", [](const TNFSe& n) { return n.subst.chSubstda; }},
        {"OptanteSN", [](const TNFSe& n) { return Int(n.OptanteSN); }},
        {"RegimeApuracaoSN", [](const TNFSe& n) { return Int(n.RegimeApuracaoSN); }},
        {"RegimeEspecialTributacao", [](const TNFSe& n) { return Int(n.RegimeEspecialTributacao); }},
    };
    // The explicit reference return types matter. A lambda without them would return a copy, and
    // the std::function, which promises a reference, would hand back one to a temporary that is
    // already gone.
    AdicionarPessoa(
        c, "Prestador", [](const TNFSe& n) -> const TIdentificacao& { return n.Prestador.IdentificacaoPrestador; },
        [](const TNFSe& n) -> const std::string& { return n.Prestador.RazaoSocial; },
        [](const TNFSe& n) -> const TEndereco& { return n.Prestador.Endereco; },
        [](const TNFSe& n) -> const TContato& { return n.Prestador.Contato; });
    AdicionarPessoa(
        c, "Tomador", [](const TNFSe& n) -> const TIdentificacao& { return n.Tomador.IdentificacaoTomador; },
        [](const TNFSe& n) -> const std::string& { return n.Tomador.RazaoSocial; },
        [](const TNFSe& n) -> const TEndereco& { return n.Tomador.Endereco; },
        [](const TNFSe& n) -> const TContato& { return n.Tomador.Contato; });
    AdicionarPessoa(
        c, "Intermediario", [](const TNFSe& n) -> const TIdentificacao& { return n.Intermediario.Identificacao; },
        [](const TNFSe& n) -> const std::string& { return n.Intermediario.RazaoSocial; },
        [](const TNFSe& n) -> const TEndereco& { return n.Intermediario.Endereco; },
        [](const TNFSe& n) -> const TContato& { return n.Intermediario.Contato; });
    // Kept in a list of its own because the parties are appended to c by calls; these entries can
    // only follow once those calls are done.
    const std::vector<Campo> servico{
        {"Servico.CodigoMunicipio", [](const TNFSe& n) { return n.Servico.CodigoMunicipio; }},
        {"Servico.CodigoPais", [](const TNFSe& n) { return Int(n.Servico.CodigoPais); }},
        {"Servico.ItemListaServico", [](const TNFSe& n) { return n.Servico.ItemListaServico; }},
        {"Servico.CodigoTributacaoMunicipio", [](const TNFSe& n) { return n.Servico.CodigoTributacaoMunicipio; }},
        {"Servico.Discriminacao", [](const TNFSe& n) { return n.Servico.Discriminacao; }},
        {"Servico.CodigoNBS", [](const TNFSe& n) { return n.Servico.CodigoNBS; }},
        {"Servico.comExt",
         [](const TNFSe& n) {
           // A group is joined into one string with a bar between its parts. The bars keep empty
           // parts in place, so a value that moved to the neighbouring field still makes a
           // difference.
           const auto& x = n.Servico.comExt;
           return Int(x.mdPrestacao) + "|" + Int(x.vincPrest) + "|" + Int(x.tpMoeda) + "|" + Num(x.vServMoeda) +
                  "|" + Int(x.mecAFComexP) + "|" + Int(x.mecAFComexT) + "|" + Int(x.movTempBens) + "|" + x.nDI +
                  "|" + x.nRE + "|" + Int(x.mdic);
         }},
        {"ConstrucaoCivil.CodigoObra", [](const TNFSe& n) { return n.ConstrucaoCivil.CodigoObra; }},
        {"ConstrucaoCivil.Endereco",
         [](const TNFSe& n) {
           // With the address of PreencherPrestadorCPF this gives "01310-100|Sao Paulo|SP|Avenida
           // Paulista|1000|Bela Vista".
           const auto& e = n.ConstrucaoCivil.Endereco;
           return e.CEP + "|" + e.xMunicipio + "|" + e.UF + "|" + e.Endereco + "|" + e.Numero + "|" + e.Bairro;
         }},
        {"Servico.Evento",
         [](const TNFSe& n) {
           const auto& e = n.Servico.Evento;
           return e.xNome + "|" + DateTimeTodh(e.dtIni) + "|" + DateTimeTodh(e.dtFim) + "|" + e.idAtvEvt;
         }},
        {"Servico.infoCompl.xInfComp", [](const TNFSe& n) { return n.Servico.infoCompl.xInfComp; }},
        {"Valores.ValorServicos", [](const TNFSe& n) { return Num(n.Servico.Valores.ValorServicos); }},
        {"Valores.ValorRecebido", [](const TNFSe& n) { return Num(n.Servico.Valores.ValorRecebido); }},
        {"Valores.DescontoIncondicionado",
         [](const TNFSe& n) { return Num(n.Servico.Valores.DescontoIncondicionado); }},
        {"Valores.DescontoCondicionado", [](const TNFSe& n) { return Num(n.Servico.Valores.DescontoCondicionado); }},
        {"Valores.DocDeducao",
         [](const TNFSe& n) {
           // Each deduction document becomes one bracketed group, in list order, so a lost, added
           // or reordered document changes the text. An empty list gives an empty string.
           std::string r;
           const auto& l = n.Servico.Valores.DocDeducao;
           for (int i = 0; i < l.Count(); ++i) {
             const auto& d = *l.Items(i);
             const auto& f = d.fornec;
             r += "[" + d.chNFSe + "|" + d.NFNFS.nNFS + "|" + d.NFNFS.modNFS + "|" + d.NFNFS.serieNFS + "|" + d.nDoc +
                  "|" + Int(d.tpDedRed) + "|" + d.xDescOutDed + "|" + DateTimeTodh(d.dtEmiDoc) + "|" +
                  Num(d.vDedutivelRedutivel) + "|" + Num(d.vDeducaoReducao) + "|" + OnlyNumber(f.Identificacao.CpfCnpj) +
                  "|" + f.RazaoSocial + "|" + f.Endereco.CodigoMunicipio + "|" + f.Endereco.CEP + "|" +
                  f.Endereco.xMunicipio + "|" + f.Endereco.UF + "|" + f.Endereco.Endereco + "]";
           }
           return r;
         }},
        {"Valores.tribMun",
         [](const TNFSe& n) {
           const auto& t = n.Servico.Valores.tribMun;
           return Int(t.tribISSQN) + "|" + Int(t.cPaisResult) + "|" + Int(t.tpBM) + "|" + t.nBM + "|" +
                  Num(t.vRedBCBM) + "|" + Num(t.pRedBCBM) + "|" + Int(t.tpSusp) + "|" + t.nProcesso + "|" +
                  Int(t.tpImunidade) + "|" + Num(t.pAliq) + "|" + Int(t.tpRetISSQN);
         }},
        {"Valores.tribFed",
         [](const TNFSe& n) {
           const auto& f = n.Servico.Valores.tribFed;
           return Int(f.CST) + "|" + Num(f.vBCPisCofins) + "|" + Num(f.pAliqPis) + "|" + Num(f.pAliqCofins) + "|" +
                  Num(f.vPis) + "|" + Num(f.vCofins) + "|" + Int(f.tpRetPisCofins) + "|" + Num(f.vRetCP) + "|" +
                  Num(f.vRetIRRF) + "|" + Num(f.vRetCSLL);
         }},
        {"Valores.totTrib",
         [](const TNFSe& n) {
           // All three ways of stating the total taxes, by amount, by percentage and by indicator,
           // are read together, so a value that turns up under the wrong one is visible.
           const auto& t = n.Servico.Valores.totTrib;
           return Num(t.vTotTribFed) + "|" + Num(t.vTotTribEst) + "|" + Num(t.vTotTribMun) + "|" +
                  Num(t.pTotTribFed) + "|" + Num(t.pTotTribEst) + "|" + Num(t.pTotTribMun) + "|" +
                  Int(t.indTotTrib) + "|" + Num(t.pTotTribSN);
         }},
    };
    c.insert(c.end(), servico.begin(), servico.end());
    return c;
  }();
  return c;
}

// Builds on the CNPJ sample and must change it afterwards, since that call sets xInfComp itself.
// The deduction is a plain amount of 200 with no documents in DocDeducao, unlike
// PreencherDeducoes, which lists documents and leaves ValorDeducoes alone.
void PreencherValorDeducoes(TNFSe& n) {
  teste::PreencherPrestadorCNPJ(n);
  n.Servico.infoCompl.xInfComp.clear();
  n.Servico.Valores.ValorDeducoes = 200;
}

// Sample with all three parties in Brazil. Documents and telephones carry punctuation on purpose
// of the getters' digit-only reading, and the total taxes are given as percentages.
void PreencherPrestadorCNPJ(TNFSe& n) {
  PreencherComum(n, "123");
  auto& p = n.Prestador;
  p.IdentificacaoPrestador.CpfCnpj = "11.222.333/0001-81";
  p.IdentificacaoPrestador.InscricaoMunicipal = "1234567";
  p.RazaoSocial = "Empresa Exemplo Ltda";
  PreencherEnderecoNacional(p.Endereco, "3550308", "SP", "01310100", "Avenida Paulista");
  p.Contato.Telefone = "(11) 3333-4444";
  p.Contato.Email = "contato@example.com";
  n.OptanteSN = osnOptanteMEEPP;
  n.RegimeApuracaoSN = raFederaisSN;
  n.RegimeEspecialTributacao = retMicroempresaMunicipal;

  auto& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = "529.982.247-25";
  t.RazaoSocial = "Maria da Silva";
  // This CEP has a hyphen while those of the provider and the intermediary are bare digits, so
  // both spellings occur in one document.
  PreencherEnderecoNacional(t.Endereco, "3304557", "RJ", "20040-020", "Avenida Rio Branco");
  t.Endereco.Complemento = "Sala 101";
  t.Contato.Email = "maria@example.com";

  auto& i = n.Intermediario;
  i.Identificacao.CpfCnpj = "11.444.777/0001-61";
  i.Identificacao.InscricaoMunicipal = "7654321";
  i.RazaoSocial = "Intermediadora Exemplo SA";
  PreencherEnderecoNacional(i.Endereco, "3550308", "SP", "04538133", "Avenida Brigadeiro Faria Lima");

  auto& s = n.Servico;
  s.CodigoTributacaoMunicipio = "001";
  // The semicolon and the run of three spaces are part of the sample; tidying the text would
  // remove what sets it apart from the plain descriptions in the other samples.
  s.Discriminacao = "Desenvolvimento de sistema;Suporte   mensal";
  s.CodigoNBS = "115021000";
  // The ampersand and the angle brackets cannot stand raw in XML text: the first two have to
  // appear as &amp; and &lt; for the document to parse.
  s.infoCompl.xInfComp = "Pedido 42 & contrato <7>";
  auto& v = s.Valores;
  v.ValorServicos = 1500.5;
  v.DescontoIncondicionado = 10;
  v.tribMun.tribISSQN = tiOperacaoTributavel;
  v.tribMun.tpRetISSQN = trNaoRetido;
  v.tribMun.pAliq = 2.5;
  v.totTrib.pTotTribFed = 4.5;
  v.totTrib.pTotTribEst = 0;
  v.totTrib.pTotTribMun = 2.5;
}

// Sample with a provider identified by CPF, parties abroad, foreign trade data, a construction
// address and an event. The provider's address has just the municipality and state from
// PreencherComum, and RegimeApuracaoSN is not touched.
void PreencherPrestadorCPF(TNFSe& n) {
  PreencherComum(n, "7");
  auto& p = n.Prestador;
  p.IdentificacaoPrestador.CpfCnpj = "123.456.789-09";
  p.RazaoSocial = "Joao Pereira";
  n.OptanteSN = osnOptanteMEI;
  n.RegimeEspecialTributacao = retISSQNAutonomos;

  // A taker abroad with Brazil as its country and an intermediary whose country the
  // table does not know.
  auto& t = n.Tomador;
  // The taker has a foreign tax number, while the intermediary below has none and gives a reason
  // in cNaoNIF instead. Neither receives a CpfCnpj, so the pair covers both ways of identifying a
  // party abroad.
  t.IdentificacaoTomador.Nif = "987654321";
  t.RazaoSocial = "Foreign Buyer Inc";
  t.Endereco.CodigoPais = 1058;
  t.Endereco.CEP = "10001";
  t.Endereco.xMunicipio = "New York";
  t.Endereco.UF = "NY";
  t.Endereco.Endereco = "Fifth Avenue";
  t.Endereco.Numero = "350";
  t.Endereco.Bairro = "Manhattan";
  t.Contato.Telefone = "+1 212 555 0100";
  auto& i = n.Intermediario;
  i.Identificacao.cNaoNIF = tnnDispensado;
  i.RazaoSocial = "Broker Ltd";
  i.Endereco.CodigoPais = 9999;
  // Postal codes abroad may hold letters and spaces; reducing this one to digits would leave "11".
  i.Endereco.CEP = "SW1A 1AA";
  i.Endereco.xMunicipio = "London";
  i.Endereco.UF = "England";
  i.Endereco.Endereco = "Downing Street";
  i.Endereco.Numero = "10";
  i.Endereco.Bairro = "Westminster";

  auto& s = n.Servico;
  s.Discriminacao = "Projeto de arquitetura";
  auto& c = s.comExt;
  c.mdPrestacao = mpTransfronteirico;
  c.vincPrest = vpSemVinculo;
  c.tpMoeda = 220;
  c.vServMoeda = 150;
  c.mecAFComexP = mapsNenhum;
  c.mecAFComexT = matsNenhum;
  c.movTempBens = mtNao;
  c.mdic = 0;
  // A Brazilian construction address: its UF is one of the states.
  auto& o = n.ConstrucaoCivil.Endereco;
  o.CEP = "01310-100";
  o.UF = "SP";
  o.xMunicipio = "Sao Paulo";
  o.Endereco = "Avenida Paulista";
  o.Numero = "1000";
  o.Bairro = "Bela Vista";
  auto& e = s.Evento;
  e.xNome = "Feira de Arquitetura";
  e.dtIni = EncodeDate(2026, 3, 12);
  e.dtFim = EncodeDate(2026, 3, 14);
  e.idAtvEvt = "EVT2026001";
  auto& v = s.Valores;
  v.ValorServicos = 800;
  v.tribMun.tribISSQN = tiOperacaoTributavel;
  v.tribMun.tpRetISSQN = trNaoRetido;
  // Here the total taxes are stated by the indicator alone, with no amount or percentage set.
  v.totTrib.indTotTrib = indNao;
}

// Sample with deduction documents, suspended and reduced municipal tax, and federal taxes. It
// expects a fresh object: New appends, so filling the same one twice would leave six documents
// instead of three.
void PreencherDeducoes(TNFSe& n) {
  PreencherComum(n, "987654321012345");
  auto& p = n.Prestador;
  p.IdentificacaoPrestador.CpfCnpj = "11222333000181";
  p.RazaoSocial = "Construtora Exemplo Ltda";
  PreencherEnderecoNacional(p.Endereco, "3550308", "SP", "01310100", "Avenida Paulista");
  n.OptanteSN = osnNaoOptante;
  n.RegimeEspecialTributacao = retNenhum;
  // Issued by the taker: cLocEmi from its municipality, the provider's address written.
  n.tpEmit = teTomador;
  auto& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = "11.444.777/0001-61";
  t.RazaoSocial = "Tomadora Exemplo SA";
  PreencherEnderecoNacional(t.Endereco, "3304557", "RJ", "20040020", "Avenida Rio Branco");

  auto& s = n.Servico;
  // Replaces the "010101" that PreencherComum stored, which is why that call has to come first.
  s.ItemListaServico = "070201";
  s.Discriminacao = "Execucao de obra";
  n.ConstrucaoCivil.CodigoObra = "CNO123456789";
  auto& v = s.Valores;
  v.ValorServicos = 10000;
  v.ValorRecebido = 9500;
  v.DescontoCondicionado = 50;

  // The three documents are each identified differently: this one by chNFSe, the second by the
  // NFNFS number, model and series, the third by nDoc with a description in xDescOutDed. Here the
  // deductible amount, 1000, differs from the amount used, 800, so swapping the two fields shows.
  auto* d1 = v.DocDeducao.New();
  d1->chNFSe = "35503082211222333000181000000000000126030000000001";
  d1->tpDedRed = drMateriais;
  d1->dtEmiDoc = EncodeDate(2026, 2, 20);
  d1->vDedutivelRedutivel = 1000;
  d1->vDeducaoReducao = 800;
  d1->fornec.Identificacao.CpfCnpj = "11.444.777/0001-61";
  d1->fornec.RazaoSocial = "Fornecedora de Materiais SA";
  PreencherEnderecoNacional(d1->fornec.Endereco, "3550308", "SP", "01001000", "Praca da Se");
  auto* d2 = v.DocDeducao.New();
  d2->NFNFS.nNFS = "1234567";
  d2->NFNFS.modNFS = "000000000000001";
  d2->NFNFS.serieNFS = "A1";
  d2->tpDedRed = drSubEmpreitada;
  d2->dtEmiDoc = EncodeDate(2026, 2, 21);
  d2->vDedutivelRedutivel = 2000;
  d2->vDeducaoReducao = 2000;  // no supplier
  auto* d3 = v.DocDeducao.New();
  d3->nDoc = "REC-99";
  d3->tpDedRed = drOutrasDeducoes;
  d3->xDescOutDed = "Taxa de licenciamento";
  d3->dtEmiDoc = EncodeDate(2026, 2, 22);
  d3->vDedutivelRedutivel = 300;
  d3->vDeducaoReducao = 300;

  auto& m = v.tribMun;
  m.tribISSQN = tiOperacaoTributavel;
  m.tpBM = tbReducaoBCperc;
  m.nBM = "35503080000001";
  // A percentage, in keeping with the tpBM chosen above; the reduction by amount, vRedBCBM, stays
  // unset.
  m.pRedBCBM = 10;
  m.tpSusp = tsDecisaoJudicial;
  m.nProcesso = "000123456789012345678901234567";
  m.pAliq = 5;
  m.tpRetISSQN = trRetidoPeloTomador;
  auto& f = v.tribFed;
  f.CST = cst01;
  // The amounts agree with the rates: 0.65% of 10000 is 65 and 3% of 10000 is 300. Change base,
  // rate and amount together.
  f.vBCPisCofins = 10000;
  f.pAliqPis = 0.65;
  f.pAliqCofins = 3;
  f.vPis = 65;
  f.vCofins = 300;
  f.tpRetPisCofins = trpcRetido;
  f.vRetIRRF = 150;
  f.vRetCSLL = 100;
  // Total taxes by amount this time, with the state's share left unset.
  v.totTrib.vTotTribFed = 1200;
  v.totTrib.vTotTribMun = 500;
}

// Builds the note by plain concatenation, with nothing escaped: Emit and Valores are inserted as
// ready XML fragments, and the other strings must already be valid XML text. The XML declaration
// of Dps is removed because one is allowed only at the very start of a document, and here the DPS
// sits inside infNFSe.
std::string NFSeNacional(const std::string& Dps, const TNFSeNacionalTeste& d) {
  return std::string("<NFSe xmlns=\"") + NameSpacePadraoNacional + "\" versao=\"" + d.Versao + "\"><infNFSe Id=\"" +
         d.Id + "\"><xLocEmi>São Paulo</xLocEmi><xLocPrestacao>São Paulo</xLocPrestacao><nNFSe>" + d.nNFSe +
         "</nNFSe><cLocIncid>3550308</cLocIncid><xLocIncid>São Paulo</xLocIncid><xTribNac>" + d.xTribNac +
         "</xTribNac><verAplic>SefinNac_1.0.0</verAplic><ambGer>2</ambGer><tpEmis>1</tpEmis><procEmi>1</procEmi>"
         "<cStat>100</cStat><dhProc>" +
         d.dhProc + "</dhProc><nDFSe>3421</nDFSe>" + d.Emit + d.Valores + RemoverDeclaracaoXML(Dps) +
         "</infNFSe></NFSe>";
}

namespace {

// Holds the signer with its throwaway certificate. Member order matters: members are initialised
// as declared, and cert is created inside dir. Destruction runs in reverse, so dir outlasts both
// cert and ssl.
struct TAssinadorTeste {
  testsupport::TempDir dir;
  testsupport::TestCert cert = testsupport::MakeTestCert(dir.path(), "empresa");
  TDFeSSL ssl;
  TAssinadorTeste() {
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetSSLXmlSignLib(xsLibXml2);
    ssl.SetArquivoPFX(cert.PfxFile.string());
    ssl.SetSenha("1234");
  }
};

// The certificate is made on the first signing and reused until the process ends, so tests that
// never sign do not pay for it and all signatures come from the same key.
TAssinadorTeste& Assinador() {
  static TAssinadorTeste a;
  return a;
}

}  // namespace

std::string AssinarTeste(const std::string& Xml, const std::string& DocElemento, const std::string& InfElemento) {
  return Assinador().ssl.Assinar(Xml, DocElemento, InfElemento);
}

// The DPS is signed before it is embedded, because the outer signature covers infNFSe with
// everything in it, the inner signature included. Signing the DPS afterwards would alter content
// already covered and invalidate the outer one. Dropping the declaration while wrapping does no
// harm to the inner signature, as it lies outside infDPS.
std::string NFSeNacionalAssinada(const std::string& Dps, const TNFSeNacionalTeste& Dados) {
  return AssinarTeste(NFSeNacional(AssinarTeste(Dps, "DPS", "infDPS"), Dados), "NFSe", "infNFSe");
}

// Returns an empty string when the signature verifies and otherwise a text saying why not. A
// machine without xmlsec1 also gives a text, so a missing tool is never mistaken for a valid
// signature.
std::string ErrosAssinatura(const std::string& Xml, const std::string& InfElemento) {
  // Asked once per process: a test verifies many documents.
  static const bool xmlsec1 = testsupport::Xmlsec1Disponivel();
  if (!xmlsec1) return "xmlsec1 not installed";
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "doc.xml", Xml);
  std::string saida;
  // Without a DTD xmlsec1 does not know that Id is an identifier, so --id-attr declares it for
  // InfElemento; otherwise the signature's reference would not resolve. The XPath takes only a
  // Signature directly under the root: for a signed NFSe that is the outer one, not the one inside
  // the DPS. Matching on local-name avoids having to bind the signature namespace to a prefix.
  const int rc = testsupport::RunCommand("xmlsec1 --verify --insecure --id-attr:Id '" +
                                             std::string(NameSpacePadraoNacional) + ":" + InfElemento +
                                             "' --node-xpath \"/*/*[local-name()='Signature']\" '" +
                                             (tmp / "doc.xml").string() + "' 2>&1",
                                         &saida);
  // The exit code decides, since xmlsec1 prints messages on success too. A failure that printed
  // nothing still gets a text, because an empty result would read as success.
  return rc == 0 ? std::string() : (saida.empty() ? std::string("xmlsec1 failed") : saida);
}

}  // namespace vexa::teste
